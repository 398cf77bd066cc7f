/*
 * Generates large key event logs and compares keylog with a plain line-end counter, each started
 * as a separate process whose output goes to NUL. Each program is also timed on an empty log, and
 * the median of those start-up runs is taken off its times, so the ratio compares reading and
 * counting only. Then keylog is left following a small and a large log; once its error output
 * shows it is waiting, its peak memory counters are read and it is terminated. The big log is
 * removed after the speed rounds, and the small log and error file after the memory rows.
 */
#include "keylog_speed.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "key_event_names.h"
#include "paired_timing.h"

namespace bench {

namespace {

const char* const KeylogProgram = "keylog.exe";
const char* const PlainProgram = "line_end_count.exe";

std::string ProgramPath(const char* name) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // Programs are looked for in bench.exe's own folder.
    return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

// A log as the recorder writes it in long sessions: a header for each flush
// of 400 records; names from the name table, with runs of one axis event as
// a joystick makes them; time stamps that grow.
unsigned long long WriteLog(const std::string& path, unsigned long long bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // A fixed seed makes every run write the same log for a given size.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The shift drops the low bits of this linear congruential step, whose lowest bits repeat
        // with short periods.
        return seed >> 8;
    };
    double time = 1000;
    unsigned long long written = 0, records = 0;
    std::string block;
    unsigned run = 0, runName = 0;
    // Blocks are whole, so the log can pass `bytes` by up to one block of 400 records.
    while (written < bytes) {
        block = "\r\n Q7T2 Trainer \tQ7T2 \tN707QT \r\n";
        for (int i = 0; i < 400; ++i) {
            if (run == 0 && next() % 4 == 0) {
                // With one chance in four a run begins, repeating one name for the next 5 to 34
                // records.
                run = 5 + next() % 30;
                runName = next() % KeyEventNameCount;
            }
            unsigned name = run ? runName : next() % KeyEventNameCount;
            if (run) --run;
            time += next() % 20;
            char line[200];
            // Values span -16384 to 16383.
            int value = static_cast<int>(next() % 32768) - 16384;
            std::snprintf(line, sizeof line, "%7.0f  %s  %d \r\n", time, KeyEventNameTable[name], value);
            block += line;
        }
        DWORD done = 0;
        // A short or failed write ends generation; only fully written blocks count toward the
        // records.
        if (!WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &done, nullptr) || done != block.size())
            break;
        written += done;
        records += 400;
    }
    CloseHandle(file);
    // The result is records, not bytes; it is 0 when the file cannot be created.
    return records;
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD creation) {
    // The handle is inheritable, so it can be passed as a child's standard handle when inheritance
    // is on.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, creation,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts `commandLine` with its output going to NUL and its error output
// to `errorPath` (NUL when empty).
bool Start(const std::string& commandLine, const std::string& errorPath, PROCESS_INFORMATION* process) {
    HANDLE out = Inheritable("NUL", GENERIC_WRITE, OPEN_EXISTING);
    HANDLE err = errorPath.empty() ? Inheritable("NUL", GENERIC_WRITE, OPEN_EXISTING)
                                   : Inheritable(errorPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The child gets no standard input.
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    // CreateProcessA may write into its command line, so a writable copy ending in a null is
    // passed.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  process) != 0;
    // The child holds inherited copies, so the parent's handles are closed whether or not the
    // start succeeded.
    CloseHandle(out);
    CloseHandle(err);
    return started;
}

// Seconds from the start to the end of the program, or -1.
double TimeRun(const std::string& commandLine) {
    PROCESS_INFORMATION process = {};
    // The clock starts before CreateProcessA, so process creation counts as part of start-up.
    double start = Seconds();
    // -1 comes only from a failed start; the program's exit code is not looked at.
    if (!Start(commandLine, std::string(), &process)) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    double seconds = Seconds() - start;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return seconds;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

struct Peak {
    bool measured = false;
    double workingSetKb = 0, privateKb = 0;
};

// keylog --follow reads the whole log and then waits for more: its peak
// memory is taken then, while it is still there to be asked.
Peak PeakAfterReading(const std::string& log, const std::string& errorPath) {
    Peak peak;
    PROCESS_INFORMATION process = {};
    std::string commandLine = Quoted(ProgramPath(KeylogProgram)) + " " + Quoted(log) + " --follow --name NO_SUCH_NAME";
    if (!Start(commandLine, errorPath, &process)) return peak;
    // Polls every 20 ms, giving up after 600000 ms of waits in all.
    for (int waited = 0; waited < 600000; waited += 20) {
        // A program that exits before announcing it is waiting leaves the peak unmeasured.
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
        // The error file is reopened on each poll with sharing, because the child still has it
        // open for writing; at most 1023 bytes are read.
        HANDLE err = CreateFileA(errorPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        char text[1024] = {};
        DWORD got = 0;
        if (err != INVALID_HANDLE_VALUE) {
            ReadFile(err, text, sizeof text - 1, &got, nullptr);
            CloseHandle(err);
        }
        if (std::string(text, got).find("waiting for more") == std::string::npos) continue;
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) {
            peak.measured = true;
            // PeakPagefileUsage is what the table reports as private bytes.
            peak.workingSetKb = counters.PeakWorkingSetSize / 1024.0;
            peak.privateKb = counters.PeakPagefileUsage / 1024.0;
        }
        break;
    }
    // Terminated in every case, since with --follow it would otherwise keep waiting for more.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return peak;
}

}  // namespace

bool RunKeylogRows(const std::string& folder, bool quick) {
    const unsigned long long megabyte = 1 << 20;
    const unsigned long long speedBytes = (quick ? 16 : 128) * megabyte;
    const int rounds = quick ? 5 : 9;
    std::string big = folder + "\\keylog_big.log", empty = folder + "\\keylog_empty.log",
                small = folder + "\\keylog_small.log", err = folder + "\\keylog_err.txt";
    unsigned long long records = WriteLog(big, speedBytes);
    // Creating and at once closing gives the zero-byte log used for the start-up runs.
    CloseHandle(CreateFileA(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string keylog = Quoted(ProgramPath(KeylogProgram)), plain = Quoted(ProgramPath(PlainProgram));
    // Index 0 is keylog on the big log, 1 the plain program on it, and 2 and 3 the same two on the
    // empty log.
    const std::string runs[4] = {keylog + " " + Quoted(big) + " --counts", plain + " " + Quoted(big),
                                 keylog + " " + Quoted(empty) + " --counts", plain + " " + Quoted(empty)};
    bool ok = true;
    // One unmeasured round brings the programs and the log into the caches.
    for (const std::string& run : runs) ok = ok && TimeRun(run) >= 0;
    std::vector<double> times[4];
    for (int round = 0; ok && round < rounds; ++round)
        for (int i = 0; i < 4; ++i) {
            // The two programs take turns at going first.
            int which = round % 2 ? i ^ 1 : i;
            double seconds = TimeRun(runs[which]);
            ok = ok && seconds >= 0;
            times[which].push_back(seconds * 1e3);
        }
    if (ok) {
        double keylogStart = Median(times[2]), plainStart = Median(times[3]);
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.push_back((times[0][static_cast<size_t>(round)] - keylogStart) /
                             (times[1][static_cast<size_t>(round)] - plainStart));
        std::printf("\n| keylog --counts, %llu MB log of %llu records, net of start-up | keylog, ms | plain read, ms | "
                    "ratio |\n|---|---:|---:|---:|\n",
                    speedBytes / megabyte, records);
        const double keylogNet = Median(times[0]) - keylogStart, plainNet = Median(times[1]) - plainStart;
        std::printf("| read and counted (start-up on an empty log: keylog %.0f ms, plain %.0f ms) | %.0f | %.0f | ",
                    keylogStart, plainStart, keylogNet, plainNet);
        // A small log (the quick run's) can read faster than start-up varies:
        // a net time at or below nothing says only that, not a speed.
        if (keylogNet > 0 && plainNet > 0)
            std::printf("%.2f |\n", Median(ratios));
        else
            std::printf("within start-up noise |\n");
    }
    DeleteFileA(big.c_str());
    DeleteFileA(empty.c_str());

    // Memory: the same whatever the log's size.
    if (ok) {
        // Memory is sampled on a 1 MB log and a 1024 MB log, or a 16 MB log in quick mode.
        const unsigned long long sizes[2] = {megabyte, (quick ? 16 : 1024) * megabyte};
        std::printf("\n| keylog's peak memory after reading a log | working set, KB | private bytes, KB |\n"
                    "|---|---:|---:|\n");
        for (unsigned long long size : sizes) {
            // Both sizes reuse one path, overwriting the log each time.
            WriteLog(small, size);
            Peak peak = PeakAfterReading(small, err);
            // Any unmeasured peak makes the result false, but the remaining size is still tried.
            ok = ok && peak.measured;
            if (peak.measured)
                std::printf("| %llu MB log | %.0f | %.0f |\n", size / megabyte, peak.workingSetKb, peak.privateKb);
            std::fflush(stdout);
        }
        DeleteFileA(small.c_str());
        DeleteFileA(err.c_str());
    }
    std::fflush(stdout);
    return ok;
}

}  // namespace bench
