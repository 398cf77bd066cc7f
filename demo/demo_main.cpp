// The demo: drives the modules through short scenarios in the headless host
// and prints what they did.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "demo_scenarios.h"

namespace {

// Printed to standard output for -h, --help and /?, and to standard error after the message for
// too many arguments.
const char* const Usage =
    "usage: demo.exe [MODULE_FOLDER]\n"
    "\n"
    "Loads Varnek_Q7T2.dll and Quillet.gau from MODULE_FOLDER (default: the\n"
    "current folder) into the headless host, runs short scenarios with each\n"
    "and prints what the modules did: the variables a panel script writes,\n"
    "the sounds, the SimConnect pushes, the traffic outputs and the key event\n"
    "log. Sound files and Key_Events_Sent.log are written into the current\n"
    "folder. Exit status 0 when every scenario ran to its end.\n"
    "\n"
    "It needs the recording fakes of SimConnect.dll and DSOUND.dll;\n"
    "scripts/demo.sh builds everything, sets up Wine and runs it.\n";

const char* const DemoModules[] = {"Varnek_Q7T2.dll", "Quillet.gau"};

// True only for an existing path that is not a folder; a missing path gives
// INVALID_FILE_ATTRIBUTES and so false.
bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument is checked for a help flag.
    if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "/?"))) {
        std::printf("%s", Usage);
        return 0;
    }
    // Status 2 marks a usage or setup error, apart from status 1 for scenarios that failed.
    if (argc > 2) {
        std::fprintf(stderr, "demo: one module folder at most\n\n%s", Usage);
        return 2;
    }
    std::string folder = argc > 1 ? argv[1] : ".";
    // Checked once here: otherwise every scenario would fail on its own.
    for (const char* module : DemoModules) {
        if (!IsFile(folder + "\\" + module)) {
            std::fprintf(stderr, "demo: no %s in the module folder \"%s\"; give the folder that holds both modules "
                         "(see demo.exe --help)\n", module, folder.c_str());
            return 2;
        }
    }
    int failures = 0;
    // The table ends at the entry with a null name. Every scenario runs even after an earlier one
    // fails, and failures are only counted.
    for (const DemoScenario* scenario = DemoScenarios; scenario->name; ++scenario) {
        std::printf("=== %s ===\n", scenario->name);
        if (!scenario->run(folder)) {
            std::printf("!!! %s did not run to its end\n", scenario->name);
            ++failures;
        }
        std::printf("\n");
    }
    // A single failed scenario is enough to give status 1.
    return failures ? 1 : 0;
}
