/*
 * Runs test batches in child copies of this same program and reads back what each child found. The
 * parent builds a command line with the suite, batch number and a report path in a fresh scratch
 * folder, starts the child, waits with a time limit and then reads the report. The child
 * recognises those arguments, installs a filter that ends it with the exception's code on any
 * fault, and writes its report. The report holds one "name value" line per figure, one "fault
 * text" line per fault, and a closing "end" line that marks it complete.
 */
#include "child_batches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "test_paths.h"

namespace {

// The child must be the same test program, so it is started from the path of the running
// executable; only the characters written are kept.
std::string ThisProgram() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

// A figure that appears on more than one line is summed, so two "steps 120" lines give 240. Lines
// that are neither "end", a "fault " line nor a name followed by a number are skipped.
bool ReadBatchReport(const std::string& path, BatchReport* report) {
    std::ifstream in(path.c_str());
    if (!in) return false;
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "end") {
            ended = true;
        } else if (line.compare(0, 6, "fault ") == 0) {
            report->faults.push_back(line.substr(6));
        } else {
            std::istringstream fields(line);
            std::string name;
            long long value = 0;
            if (fields >> name >> value) report->figures[name] += value;
        }
    }
    // A report cut short by a crash while it was written does not count.
    return ended;
}

}  // namespace

// CreateProcessA may write into its command line, so the command is copied into a writable buffer.
// A child that cannot be started counts as crashed, with GetLastError as its exit code. On a
// timeout the report is not read at all. Otherwise the child has finished only when the report
// carries its "end" line and the exit code is 0.
BatchOutcome RunChildBatch(const std::string& suite, int batch, DWORD hangMilliseconds) {
    BatchOutcome outcome;
    std::string folder = MakeScratchFolder("batch-" + suite + "-" + std::to_string(batch));
    std::string reportPath = folder + "\\report.txt";
    std::string command = "\"" + ThisProgram() + "\" --batch " + suite + " " + std::to_string(batch) + " \"" +
                          reportPath + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        outcome.crashed = true;
        outcome.exitCode = GetLastError();
        return outcome;
    }
    if (WaitForSingleObject(process.hProcess, hangMilliseconds) == WAIT_TIMEOUT) {
        outcome.hung = true;
        TerminateProcess(process.hProcess, 99);
        // Waiting again after TerminateProcess lets the process end before its exit code (99) is
        // read and its handles are closed.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (outcome.hung) return outcome;
    bool reported = ReadBatchReport(reportPath, &outcome.report);
    outcome.finished = reported && outcome.exitCode == 0;
    outcome.crashed = !outcome.finished;
    return outcome;
}

namespace {

// Shared by SetChildCase and the fault filter, so a fault report names the case that was running.
std::string childCase;

// A fault in a child ends it at once with the exception's code, instead of
// handing it to Wine's debugger, which would print at length or wait.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS* fault) {
    std::fprintf(stderr, "child batch: exception %08lx at %p in %s\n", fault->ExceptionRecord->ExceptionCode,
                 fault->ExceptionRecord->ExceptionAddress, childCase.c_str());
    std::fflush(stderr);
    // The exit code becomes the exception code, so the parent sees EXCEPTION_ACCESS_VIOLATION for
    // a bad write.
    TerminateProcess(GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

bool ChildBatchArguments(int argc, char** argv, std::string* suite, int* batch, std::string* reportPath) {
    // Exactly five arguments: the program, "--batch", the suite, the batch number and the report
    // path. atoi turns a batch that is not a number into 0.
    if (argc != 5 || std::strcmp(argv[1], "--batch") != 0) return false;
    // No error dialog may appear in a child, because a dialog would keep it waiting until the
    // parent's time limit ran out.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndOnFault);
    *suite = argv[2];
    *batch = std::atoi(argv[3]);
    *reportPath = argv[4];
    return true;
}

// "end" is written last, so a file cut short is rejected by ReadBatchReport. The result is false
// when the file cannot be opened or closed.
bool WriteBatchReport(const std::string& path, const BatchReport& report) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    for (const auto& figure : report.figures) std::fprintf(out, "%s %lld\n", figure.first.c_str(), figure.second);
    for (const std::string& fault : report.faults) std::fprintf(out, "fault %s\n", fault.c_str());
    std::fprintf(out, "end\n");
    return std::fclose(out) == 0;
}

void SetChildCase(const std::string& name) { childCase = name; }

int RobustnessScale() {
    const char* text = std::getenv("ROBUSTNESS_SCALE");
    if (!text) return 1;
    char* end = nullptr;
    long scale = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 1000: "20" gives 20, while "5x", "0" and "2000"
    // all give 1.
    if (end == text || *end != '\0' || scale < 1 || scale > 1000) return 1;
    return static_cast<int>(scale);
}
