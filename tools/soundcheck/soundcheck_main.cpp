// soundcheck SIM_FOLDER [--module PATH] [--json]
//
// Loads the systems module, lets it start up in SIM_FOLDER as it would in
// the simulator, and tells for each sound slot whether the module got its
// sound, and if not, why. The verdict is the module's own; the reason is
// this tool's reading of the file, and where the two disagree the line says
// so instead of guessing. The usage text below says it all.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "aircraft.h"
#include "check_report.h"
#include "headless_host.h"
#include "load_failure.h"
#include "nearest_file.h"
#include "slot_verdict.h"
#include "sound_slot_files.h"
#include "stand_ins.h"
#include "text_output.h"

namespace {

const int ExitAllSound = 0, ExitSilent = 1, ExitNotChecked = 2;

const char* const UsageLine = "usage: soundcheck SIM_FOLDER [--module PATH] [--json]\n";

const char* const UsageText =
    "usage: soundcheck SIM_FOLDER [--module PATH] [--json]\n"
    "\n"
    "Loads the aircraft systems module Varnek_Q7T2.dll, lets it start up in\n"
    "SIM_FOLDER as the simulator would, and tells for each of its 16 sound\n"
    "slots whether the module got the sound and, if not, why. SIM_FOLDER is\n"
    "the simulator's folder, the one that holds Sound. Nothing is played,\n"
    "installed or changed.\n"
    "\n"
    "One line per slot: the variable a gauge writes, the file (relative to\n"
    "SIM_FOLDER), and\n"
    "  OK      the channels, sample rate, bits per sample and length\n"
    "  WARN    the same, and why another system's sound device may refuse\n"
    "          the format although the module loads it here\n"
    "  SILENT  why the module has no sound for it; for a missing file, the\n"
    "          nearest file that is there\n"
    "OK or SILENT is what the module itself did; the reason is soundcheck's\n"
    "reading of the file, and says \"unexplained\" where the two disagree.\n"
    "Without a Sound folder one line says so. The last line counts the slots\n"
    "that will sound.\n"
    "\n"
    "  --module PATH  the module to check (default: Varnek_Q7T2.dll beside\n"
    "                 soundcheck.exe)\n"
    "  --json         the slots as a JSON array of sixteen objects, each with\n"
    "                 variable, file, verdict, loaded, reason, warning,\n"
    "                 nearest, channels, samplesPerSecond, bitsPerSample and\n"
    "                 seconds; the summary goes to the error output\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 every slot will sound (a WARN counts); 1 some slot is\n"
    "silent, or there is no Sound folder; 2 nothing was checked: a wrong\n"
    "option, no such SIM_FOLDER, a module that does not load (with the\n"
    "reason), or a module that faults while it starts up.\n"
    "\n"
    "Example:\n"
    "  soundcheck \"C:\\Program Files\\Flight Sim\"\n";

struct Options {
    std::wstring folder, modulePath;
    bool json = false, help = false;
};

// An empty message: the options are right.
std::string ParseOptions(int argc, wchar_t** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        if (argument == L"--json") {
            options->json = true;
        } else if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            options->help = true;
        } else if (argument == L"--module") {
            if (i + 1 >= argc) return "--module needs a PATH";
            options->modulePath = argv[++i];
        } else if (argument.compare(0, 1, L"-") == 0 && argument.size() > 1) {
            return "unknown option " + WideToUtf8(argument);
        } else if (!options->folder.empty()) {
            return "one SIM_FOLDER only: " + WideToUtf8(argument) + " would be a second";
        } else {
            options->folder = argument;
        }
    }
    if (!options->help && options->folder.empty()) return "no SIM_FOLDER given";
    return std::string();
}

std::wstring ModuleBesideProgram() {
    std::wstring program(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, &program[0], static_cast<DWORD>(program.size()));
    program.resize(length);
    return program.substr(0, program.find_last_of(L"\\/") + 1) + L"Varnek_Q7T2.dll";
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why SIM_FOLDER cannot be used; empty when it can.
std::string FolderProblem(const std::wstring& folder) {
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemErrorText(GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a file, not a folder";
    return std::string();
}

// Why there is no usable Sound folder in the current folder (SIM_FOLDER),
// in words that name it; empty when it is there.
std::string SoundFolderProblem(const std::wstring& soundFolder) {
    if (IsFolder(L"Sound")) return std::string();
    const std::string path = WideToUtf8(soundFolder);
    std::string problem;
    DWORD attributes = GetFileAttributesW(L"Sound");
    DWORD error = GetLastError();
    if (attributes != INVALID_FILE_ATTRIBUTES)
        problem = path + " is a file, not a folder";
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        problem = path + " does not exist";
    else
        problem = path + " cannot be read: " + SystemErrorText(error);
    problem += ", and the module looks for all 16 sounds in it";
    NearestName nearest = FindNearestFolder(L"Sound");
    if (!nearest.path.empty()) problem += "; " + WideToUtf8(nearest.path) + " is there: rename it to Sound";
    return problem;
}

// Loads the module once, binds the stand-ins before its init, runs the
// start-up in `folder` and judges every slot. Each path out gives back what
// it took.
int CheckSlots(const std::wstring& folder, const std::wstring& modulePath, TextOutput* err, CheckReport* report) {
    const std::string moduleText = WideToUtf8(modulePath);
    headless::LoadOptions options;
    options.allowedEntries = headless::SystemsModuleEntries;
    options.beforeInit = [&](HMODULE library, std::string* why) {
        std::string missing;
        if (!BindStandIns(library, &missing)) {
            *why = moduleText + " is not the aircraft systems module: it does not import " + missing;
            return false;
        }
        // The module reads its sounds relative to the current folder, as in
        // the simulator.
        if (!SetCurrentDirectoryW(folder.c_str())) {
            *why = "cannot use the folder " + WideToUtf8(folder) + ": " + SystemErrorText(GetLastError());
            return false;
        }
        return true;
    };
    headless::Module module;
    if (!headless::LoadModule(modulePath, options, &module)) {
        if (module.systemError)
            Write(err, LoadFailureText(modulePath, module.systemError));
        else if (module.error.find(moduleText) == 0 || module.error.find("cannot use") == 0)
            Write(err, "soundcheck: " + module.error + "\n");
        else
            Write(err, "soundcheck: " + moduleText + " is not a gauge module: " + module.error + "\n");
        return ExitNotChecked;
    }
    SetMatchingAircraft();
    GaugeRecord* main = headless::CreateGauge(module, MAIN_GAUGE_NAME);
    int status = ExitNotChecked;
    if (!main) {
        Write(err, "soundcheck: " + moduleText + " has no gauge \"Main\"\n");
    } else {
        headless::SendServiceMessage(main, ServicePreUpdate);  // the first update pass runs the start-up
        const std::vector<SlotOutcome>& outcomes = SlotOutcomes();
        if (outcomes.empty()) {
            Write(err, "soundcheck: the module did not start its sounds (it opened no sound file)\n");
        } else {
            status = ExitAllSound;
            for (size_t i = 0; i < 16; ++i) {
                const SlotOutcome* outcome = i < outcomes.size() ? &outcomes[i] : nullptr;
                // The slots' files are opened in table order; a path other than
                // the table's means this tool and the module disagree about the
                // slots, and the verdict says so.
                if (outcome && outcome->path != SoundSlotFiles[i].file) outcome = nullptr;
                report->slots.push_back(JudgeSlot(SoundSlotFiles[i], outcome));
                if (!report->slots.back().loaded) status = ExitSilent;
            }
        }
        headless::SendServiceMessage(main, ServiceDestroy);  // shut-down releases the buffers and the device
    }
    headless::UnloadModule(&module);
    return status;
}

TextOutput* errorsOut;

// The module runs inside soundcheck's process: should it fault, say so in
// words and end as a check that could not be made, rather than as a crash.
LONG WINAPI OnModuleFault(EXCEPTION_POINTERS* fault) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "soundcheck: the check stopped on exception 0x%08lX at %p; please report it with the sound folder\n",
                  static_cast<unsigned long>(fault->ExceptionRecord->ExceptionCode),
                  fault->ExceptionRecord->ExceptionAddress);
    if (errorsOut) {
        Write(errorsOut, text);
        Flush(errorsOut);
    }
    TerminateProcess(GetCurrentProcess(), ExitNotChecked);
    return EXCEPTION_EXECUTE_HANDLER;
}

int Run(int argc, wchar_t** argv, TextOutput* out, TextOutput* err) {
    Options options;
    std::string wrong = ParseOptions(argc, argv, &options);
    if (options.help && wrong.empty()) {
        Write(out, UsageText);
        return ExitAllSound;
    }
    if (!wrong.empty()) {
        Write(err, "soundcheck: " + wrong + "\n" + UsageLine + "soundcheck --help says more\n");
        return ExitNotChecked;
    }
    const std::wstring folder = FullPath(options.folder);
    std::string problem = FolderProblem(folder);
    if (!problem.empty()) {
        Write(err, "soundcheck: cannot use the folder " + WideToUtf8(folder) + ": " + problem + "\n");
        return ExitNotChecked;
    }
    const std::wstring modulePath = options.modulePath.empty() ? ModuleBesideProgram() : FullPath(options.modulePath);

    // The module looks for the simulator's main window when it is loaded.
    HWND window = headless::CreateHostWindow();
    CheckReport report;
    report.folder = WideToUtf8(folder);
    int status = CheckSlots(folder, modulePath, err, &report);
    if (window) headless::DestroyHostWindow(window);
    if (status == ExitNotChecked) return status;

    // The module ran in SIM_FOLDER, which is still the current folder.
    const std::wstring soundFolder = folder + (folder.back() == L'\\' ? L"" : L"\\") + L"Sound";
    report.soundFolder = WideToUtf8(soundFolder);
    if (SlotsThatSound(report) == 0) report.soundFolderProblem = SoundFolderProblem(soundFolder);
    if (options.json) {
        Write(out, ReportJson(report));
        Write(err, ReportSummary(report));
    } else {
        Write(out, ReportText(report));
    }
    return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    TextOutput out = OpenTextOutput(STD_OUTPUT_HANDLE), err = OpenTextOutput(STD_ERROR_HANDLE);
    errorsOut = &err;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(OnModuleFault);
    int status = ExitNotChecked;
    try {
        status = Run(argc, argv, &out, &err);
    } catch (const std::bad_alloc&) {
        Write(&err, "soundcheck: out of memory\n");
    } catch (const std::exception& failure) {
        Write(&err, std::string("soundcheck: ") + failure.what() + "\n");
    }
    Flush(&out);
    if (out.failed) {
        Write(&err, "soundcheck: cannot write the output: " + SystemErrorText(out.error) + "\n");
        status = ExitNotChecked;
    }
    Flush(&err);
    return status;
}
