// soundcheck SIM_FOLDER [--module PATH] [--json]
//
// Loads the systems module, lets it start up in SIM_FOLDER as it would in
// the simulator, and tells for each sound slot whether the module got its
// sound, and if not, why. The verdict is the module's own; the reason is
// this tool's reading of the file, and where the two disagree the line says
// so instead of guessing.
//
// Exit status: 0 every slot loaded, 1 some slot is silent, 2 nothing could
// be checked (bad arguments, no such folder, the module did not load).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "aircraft.h"
#include "headless_host.h"
#include "load_failure.h"
#include "sound_slot_files.h"
#include "slot_verdict.h"
#include "stand_ins.h"
#include "wave_reading.h"

namespace {

const int ExitAllLoaded = 0, ExitSilent = 1, ExitNotChecked = 2;

std::string ModuleBesideProgram() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    return program.substr(0, program.find_last_of("\\/") + 1) + "Varnek_Q7T2.dll";
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length && length < MAX_PATH ? std::string(full, length) : path;
}

void PrintTable(const std::vector<SlotReport>& reports) {
    for (const SlotReport& report : reports) {
        std::printf("%-24s %-38s ", report.variable.c_str(), report.file.c_str());
        if (report.loaded) {
            std::printf("OK      %u channel%s, %lu Hz, %u bits, %.3f s", report.format.channels,
                        report.format.channels == 1 ? "" : "s",
                        static_cast<unsigned long>(report.format.samplesPerSecond), report.format.bitsPerSample,
                        report.seconds);
            if (!report.reason.empty()) std::printf("; %s", report.reason.c_str());
        } else {
            std::printf("SILENT  %s", report.reason.c_str());
        }
        std::printf("\n");
    }
}

void PrintJson(const std::vector<SlotReport>& reports) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SlotReport& report : reports) {
        nlohmann::ordered_json item;
        item["variable"] = report.variable;
        item["file"] = report.file;
        item["loaded"] = report.loaded;
        item["reason"] = report.reason;
        item["channels"] = report.format.channels;
        item["samplesPerSecond"] = report.format.samplesPerSecond;
        item["bitsPerSample"] = report.format.bitsPerSample;
        item["seconds"] = report.seconds;
        list.push_back(item);
    }
    std::printf("%s\n", list.dump(2).c_str());
}

// Loads the module once, binds the stand-ins before its init, runs the
// start-up in `folder` and judges every slot. Each path out gives back what
// it took.
int CheckSlots(const std::string& folder, const std::string& modulePath, std::vector<SlotReport>* reports) {
    // What stopped the load before the module's init, already said.
    bool refused = false;
    headless::LoadOptions options;
    options.allowedEntries = headless::SystemsModuleEntries;
    options.beforeInit = [&](HMODULE library, std::string* why) {
        std::string missing;
        if (!BindStandIns(library, &missing)) {
            std::fprintf(stderr, "soundcheck: %s is not the aircraft systems module: it does not import %s\n",
                         modulePath.c_str(), missing.c_str());
            refused = true;
            *why = "not the aircraft systems module";
            return false;
        }
        // The module reads its sounds relative to the current folder, as in
        // the simulator.
        if (!SetCurrentDirectoryA(folder.c_str())) {
            DWORD error = GetLastError();
            std::fprintf(stderr, "soundcheck: cannot use the folder %s: %s\n", folder.c_str(),
                         WindowsErrorText(error).c_str());
            refused = true;
            *why = "no such folder";
            return false;
        }
        return true;
    };
    headless::Module module;
    if (!headless::LoadModule(modulePath, options, &module)) {
        if (module.systemError)
            std::fputs(LoadFailureText(modulePath, module.systemError).c_str(), stderr);
        else if (!refused)
            std::fprintf(stderr, "soundcheck: %s is not a gauge module: %s\n", modulePath.c_str(),
                         module.error.c_str());
        return ExitNotChecked;
    }
    SetMatchingAircraft();
    GaugeRecord* main = headless::CreateGauge(module, MAIN_GAUGE_NAME);
    int status = ExitNotChecked;
    if (!main) {
        std::fprintf(stderr, "soundcheck: %s has no gauge \"Main\"\n", modulePath.c_str());
    } else {
        headless::SendServiceMessage(main, ServicePreUpdate);  // the first update pass runs the start-up
        const std::vector<SlotOutcome>& outcomes = SlotOutcomes();
        if (outcomes.empty()) {
            std::fprintf(stderr, "soundcheck: the module did not start its sounds (it opened no sound file)\n");
        } else {
            status = ExitAllLoaded;
            for (size_t i = 0; i < 16; ++i) {
                const SlotOutcome* outcome = i < outcomes.size() ? &outcomes[i] : nullptr;
                // The slots' files are opened in table order; a path other than
                // the table's means this tool and the module disagree about the
                // slots, and the verdict says so.
                if (outcome && outcome->path != SoundSlotFiles[i].file) outcome = nullptr;
                reports->push_back(JudgeSlot(SoundSlotFiles[i], outcome));
                if (!reports->back().loaded) status = ExitSilent;
            }
        }
        headless::SendServiceMessage(main, ServiceDestroy);  // shut-down releases the buffers and the device
    }
    headless::UnloadModule(&module);
    return status;
}

int Usage() {
    std::fprintf(stderr, "usage: soundcheck SIM_FOLDER [--module PATH] [--json]\n");
    return ExitNotChecked;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, modulePath;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--json")
            json = true;
        else if (argument == "--module" && i + 1 < argc)
            modulePath = argv[++i];
        else if (argument.rfind("--", 0) == 0 || !folder.empty())
            return Usage();
        else
            folder = argument;
    }
    if (folder.empty()) return Usage();
    modulePath = modulePath.empty() ? ModuleBesideProgram() : FullPath(modulePath);

    // The module looks for the simulator's main window when it is loaded.
    HWND window = headless::CreateHostWindow();
    std::vector<SlotReport> reports;
    int status = CheckSlots(folder, modulePath, &reports);
    if (window) headless::DestroyHostWindow(window);
    if (status == ExitNotChecked) return status;

    if (json)
        PrintJson(reports);
    else
        PrintTable(reports);
    return status;
}
