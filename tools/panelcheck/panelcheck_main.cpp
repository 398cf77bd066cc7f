// panelcheck AIRCRAFT_FOLDER [--gauges GAUGES_FOLDER] [--json]
//
// Reads an aircraft's panel.cfg files and the XML gauges they name, and
// tells the author what the modules will make of each L: variable their
// scripts read and write, before the simulator runs.
//
// Exit status: 0 no error (warnings and notes allowed), 1 errors found,
// 2 nothing was checked (bad arguments, no such folder, no panel.cfg).
#include <cstdio>
#include <exception>
#include <string>

#include "findings.h"
#include "panel_check.h"

namespace {

const char Usage[] =
    "usage: panelcheck AIRCRAFT_FOLDER [--gauges GAUGES_FOLDER] [--json]\n"
    "\n"
    "Checks the panel.cfg files of an aircraft (its panel folder and any panel.*\n"
    "folders) and the XML gauges they name against the Varnek_Q7T2 and Quillet\n"
    "modules: variable names, units, sound and update-mask values, the modules'\n"
    "gauge lines and the order TrafficInfo needs.\n"
    "\n"
    "  AIRCRAFT_FOLDER         the aircraft's folder, which holds panel\\panel.cfg\n"
    "  --gauges GAUGES_FOLDER  the simulator's Gauges folder, searched after the\n"
    "                          panel folder as the simulator does\n"
    "  --json                  print the findings as a JSON array of objects with\n"
    "                          file, line, severity, variable and message\n"
    "  --help                  print this text\n"
    "\n"
    "Exit status: 0 no error (warnings allowed), 1 errors found, 2 nothing checked.\n";

// Reads the arguments left to right and returns at the first bad one. A later --help therefore
// does not rescue an earlier error, while an earlier --help wins over a later bad argument.
int Run(int argc, wchar_t** argv) {
    panelcheck::CheckOptions options;
    panelcheck::Report report;
    bool haveAircraft = false;
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            panelcheck::Print(stdout, Usage);
            return panelcheck::ExitClean;
        }
        if (argument == L"--json") {
            // Only changes how the report prints; this is recorded before CheckAircraft runs,
            // whatever position the flag takes.
            report.json = true;
        } else if (argument == L"--gauges") {
            // A trailing "--gauges" with no folder after it stops the run instead of being
            // ignored.
            if (i + 1 >= argc) {
                panelcheck::Print(stderr, "panelcheck: --gauges needs the simulator's Gauges folder\n");
                return panelcheck::ExitNotRun;
            }
            options.gauges = argv[++i];
        } else if (argument.size() > 1 && argument[0] == L'-' && argument[1] == L'-') {
            panelcheck::Print(stderr, "panelcheck: unknown option " + panelcheck::Utf8(argument) + "\n" + Usage);
            return panelcheck::ExitNotRun;
        } else if (!haveAircraft) {
            options.aircraft = argument;
            haveAircraft = true;
        } else {
            panelcheck::Print(stderr, "panelcheck: one aircraft folder at a time; " +
                                          panelcheck::Utf8(argument) + " is one too many\n");
            return panelcheck::ExitNotRun;
        }
    }
    if (!haveAircraft) {
        panelcheck::Print(stderr, std::string("panelcheck: no aircraft folder given\n") + Usage);
        return panelcheck::ExitNotRun;
    }
    std::string why;
    int status = panelcheck::CheckAircraft(options, &report, &why);
    // The reason is printed only when nothing was checked. For statuses 0 and 1 the findings go
    // out through the report.
    if (status == panelcheck::ExitNotRun) panelcheck::Print(stderr, "panelcheck: " + why + "\n");
    return status;
}

}  // namespace

// Takes wide-character arguments so folder names reach CheckOptions unchanged. Utf8 converts them
// when a message has to quote one.
int wmain(int argc, wchar_t** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "panelcheck: stopped: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "panelcheck: stopped by an unexpected failure\n");
    }
    return panelcheck::ExitNotRun;
}
