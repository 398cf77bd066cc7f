// Robustness of the recorder: a long run of events with update passes, and
// the host calling the module in hostile orders. Each case runs in a child
// process of this program, so that a crash or a hang is counted instead of
// ending the run; the parent prints the figures and fails on any fault.
//
// ROBUSTNESS_SCALE (a whole number, 1 when unset) multiplies the length of
// the long runs: 1,000,000 events, and 200,000 with failing writes, at 1.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "headless_host.h"
#include "host_state.h"
#include "import_patch.h"
#include "key_event_names.h"
#include "panel_services.h"
#include "test_paths.h"
#include "gauge_panel.h"

using namespace headless;

namespace {

int Scale() {
    const char* text = std::getenv("ROBUSTNESS_SCALE");
    int scale = text ? std::atoi(text) : 1;
    return scale > 0 ? scale : 1;
}

// ---- the module's heap blocks and streams, followed through its imports ------

std::set<void*> LiveBlocks;
int OpenStreams;
void* RealCalloc;
void* RealMalloc;
void* RealRealloc;
void* RealFree;
void* RealFopen;
void* RealFclose;

void* __cdecl TrackedCalloc(size_t count, size_t size) {
    void* block = reinterpret_cast<void*(__cdecl*)(size_t, size_t)>(RealCalloc)(count, size);
    if (block) LiveBlocks.insert(block);
    return block;
}
void* __cdecl TrackedMalloc(size_t size) {
    void* block = reinterpret_cast<void*(__cdecl*)(size_t)>(RealMalloc)(size);
    if (block) LiveBlocks.insert(block);
    return block;
}
void* __cdecl TrackedRealloc(void* old, size_t size) {
    void* block = reinterpret_cast<void*(__cdecl*)(void*, size_t)>(RealRealloc)(old, size);
    if (block) {
        LiveBlocks.erase(old);
        LiveBlocks.insert(block);
    }
    return block;
}
void __cdecl TrackedFree(void* block) {
    LiveBlocks.erase(block);
    reinterpret_cast<void(__cdecl*)(void*)>(RealFree)(block);
}
FILE* __cdecl TrackedFopen(const char* name, const char* mode) {
    FILE* stream = reinterpret_cast<FILE*(__cdecl*)(const char*, const char*)>(RealFopen)(name, mode);
    if (stream) ++OpenStreams;
    return stream;
}
int __cdecl TrackedFclose(FILE* stream) {
    if (stream) --OpenStreams;
    return reinterpret_cast<int(__cdecl*)(FILE*)>(RealFclose)(stream);
}

// Writes that fail part way, as on a full disk: armed for one write-out, they
// let WriteBudget bytes through and then fail, marking the stream.
bool WriteFaultArmed;
bool WriteFaultHit;  // the armed fault was reached
long WriteBudget;
void* RealFputc;
void* RealFwrite;

int __cdecl FailingFputc(int c, FILE* stream) {
    if (WriteFaultArmed && WriteBudget-- <= 0) {
        WriteFaultHit = true;
        stream->_flag |= _IOERR;
        return EOF;
    }
    return reinterpret_cast<int(__cdecl*)(int, FILE*)>(RealFputc)(c, stream);
}
size_t __cdecl FailingFwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
    auto real = reinterpret_cast<size_t(__cdecl*)(const void*, size_t, size_t, FILE*)>(RealFwrite);
    if (!WriteFaultArmed || size == 0) return real(bytes, size, count, stream);
    long wanted = static_cast<long>(size * count);
    if (wanted <= WriteBudget) {
        WriteBudget -= wanted;
        return real(bytes, size, count, stream);
    }
    size_t written = WriteBudget > 0 ? real(bytes, 1, static_cast<size_t>(WriteBudget), stream) : 0;
    WriteBudget = 0;
    WriteFaultHit = true;
    stream->_flag |= _IOERR;
    return written / size;
}

void Track(HMODULE library) {
    RealFputc = PatchImport(library, "msvcrt.dll", "fputc", reinterpret_cast<void*>(&FailingFputc));
    RealFwrite = PatchImport(library, "msvcrt.dll", "fwrite", reinterpret_cast<void*>(&FailingFwrite));
    RealCalloc = PatchImport(library, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&TrackedCalloc));
    RealMalloc = PatchImport(library, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&TrackedMalloc));
    RealRealloc = PatchImport(library, "msvcrt.dll", "realloc", reinterpret_cast<void*>(&TrackedRealloc));
    RealFree = PatchImport(library, "msvcrt.dll", "free", reinterpret_cast<void*>(&TrackedFree));
    RealFopen = PatchImport(library, "msvcrt.dll", "fopen", reinterpret_cast<void*>(&TrackedFopen));
    RealFclose = PatchImport(library, "msvcrt.dll", "fclose", reinterpret_cast<void*>(&TrackedFclose));
}

// ---- one case, in the child ----------------------------------------------------

const char* const LogName = "Key_Events_Sent.log";

struct Figures {
    long taken = 0;     // records the module took, by the loading rules
    long lost = 0;      // taken records missing from the log, in order
    long extra = 0;     // record lines in the log that were never taken, or twice
    long leaks = 0;     // heap blocks, streams and hooks left after deinit
    long wrong = 0;     // other checks that failed
};

// A driver of the module as the host drives it, which knows from the loading
// rules which records the module holds.
struct Drive {
    HMODULE library = nullptr;
    ImportTableRecord* importTable = nullptr;
    uint32_t* linkage = nullptr;
    GaugeRecord* gauge = nullptr;
    std::vector<void*> services;
    bool hooked = false;            // the module's hook is installed
    bool logging = false;
    std::vector<std::string> held;  // record lines held by the module
    std::vector<std::string> taken; // every record line taken, in order
    double clock = 0;

    bool Open() {
        library = LoadLibraryA(BuiltFile("Quillet.gau").c_str());
        if (!library) return false;
        Track(library);
        importTable = reinterpret_cast<ImportTableRecord*>(GetProcAddress(library, reinterpret_cast<LPCSTR>(1)));
        linkage = reinterpret_cast<uint32_t*>(GetProcAddress(library, reinterpret_cast<LPCSTR>(2)));
        services = BuildServiceTable(RecorderModuleEntries);
        importTable->services.table = services.data();
        gauge = reinterpret_cast<GaugeRecord*>(linkage[6]);
        return true;
    }
    void Init() {
        reinterpret_cast<ModuleRoutine>(linkage[1])();
        hooked = true;
    }
    void Deinit() {
        reinterpret_cast<ModuleRoutine>(linkage[2])();
        hooked = false;
        held.clear();  // the buffer is gone
    }
    void Close() { FreeLibrary(library); }

    void Event(uint32_t id, int32_t value) {
        clock += 1;
        SetToken(1, clock);
        ProcessKeyEvent(id, static_cast<uint32_t>(value));
        bool excluded = id >= 0x100E2 && id <= 0x100E6;
        if (!hooked || !logging || excluded || held.size() >= 400) return;
        char line[200];
        std::snprintf(line, sizeof line, "%7.0f  %s  %d ", clock, KeyEventNameTable[id - KeyEventFirstId], value);
        held.push_back(line);
        taken.push_back(line);
    }
    // The write-outs all succeed here: the records held go out and are cleared.
    void Toggle() {
        ClickAt(gauge, 30, 35);
        logging = !logging;
        if (!logging) held.clear();
    }
    void Reset() {
        ClickAt(gauge, 100, 35);
        held.clear();
    }
    void Update() {
        SendServiceMessage(gauge, ServicePreUpdate);
        if (held.size() >= 400) held.clear();
    }
    // An update pass whose write-out fails after some bytes, if it writes
    // that many: then nothing held is given up.
    void FailingUpdate(long budget) {
        WriteFaultArmed = true;
        WriteFaultHit = false;
        WriteBudget = budget;
        SendServiceMessage(gauge, ServicePreUpdate);
        WriteFaultArmed = false;
        if (!WriteFaultHit && held.size() >= 400) held.clear();
    }
    void Disconnect() {
        SendServiceMessage(gauge, ServiceDisconnect);
        held.clear();
    }
};

// A record line: a time stamp, right-aligned, then two blanks; header and
// trailer lines begin with a blank and a letter.
bool IsRecordLine(const std::string& line) {
    size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line[at] < '0' || line[at] > '9') return false;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    return line.compare(at, 2, "  ") == 0;
}

const char* const HeaderLine = " Robust Twin \tQ7T2 \tN1 ";
const char* const TrailerLine = " Unloading Robust Twin \tQ7T2 \tN1 ";

// Walks the log's lines: record lines must be the records taken, once each and
// in order; every other line must be a whole header or trailer line (or the
// empty line a header opens with), and the log must end with a line end.
void CountRecords(const Drive& drive, const std::string& log, Figures* figures) {
    size_t next = 0, start = 0;
    while (start < log.size()) {
        size_t end = log.find("\r\n", start);
        if (end == std::string::npos) {
            ++figures->wrong;  // a line cut off at the end
            break;
        }
        std::string line = log.substr(start, end - start);
        start = end + 2;
        if (IsRecordLine(line)) {
            if (next < drive.taken.size() && line == drive.taken[next])
                ++next;
            else
                ++figures->extra;
        } else if (!line.empty() && line != HeaderLine && line != TrailerLine) {
            ++figures->wrong;  // a part of a line
        }
    }
    figures->taken = static_cast<long>(drive.taken.size());
    figures->lost = static_cast<long>(drive.taken.size() - next);
}

void CountLeaks(Figures* figures) {
    figures->leaks = static_cast<long>(LiveBlocks.size()) + OpenStreams + static_cast<long>(KeyEventHookCount());
}

void SetTexts() {
    SetCalculatorText("(A:TITLE, string)", "Robust Twin");
    SetCalculatorText("(A:ATC TYPE, string)", "Q7T2");
    SetCalculatorText("(A:ATC MODEL, string)", "N1");
}

// The long run: events through the whole name table, logging on, an update
// pass after every 1,000 events, so that 400 of each 1,000 are taken.
void LongRun(Drive& drive, Figures* figures) {
    const long events = 1000000L * Scale();
    drive.Init();
    drive.Toggle();
    for (long i = 0; i < events; ++i) {
        drive.Event(0x10000 + static_cast<uint32_t>(i % 1325), static_cast<int32_t>(i));
        if (i % 1000 == 999) {
            drive.Update();
            ClearCalls();
        }
    }
    drive.Toggle();
    drive.Disconnect();
}

// The long run again, with one update pass in five failing at a place drawn
// with a fixed seed somewhere in its output.
void LongRunWithFailingWrites(Drive& drive, Figures*) {
    const long events = 200000L * Scale();
    uint32_t seed = 12345;
    auto draw = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    drive.Init();
    drive.Toggle();
    for (long i = 0; i < events; ++i) {
        drive.Event(0x10000 + static_cast<uint32_t>(i % 1325), static_cast<int32_t>(i));
        if (i % 1000 == 999) {
            if (draw(5) == 0)
                drive.FailingUpdate(static_cast<long>(draw(16000)));
            else
                drive.Update();
            ClearCalls();
        }
    }
    drive.Toggle();
    drive.Disconnect();
}

void UnloadTwice(Drive& drive, Figures*) {
    drive.Init();
    drive.Toggle();
    for (int i = 0; i < 250; ++i) drive.Event(0x10100 + static_cast<uint32_t>(i), i);
    drive.Disconnect();
    drive.Disconnect();
    for (int i = 0; i < 100; ++i) drive.Event(0x10200 + static_cast<uint32_t>(i), -i);
    drive.Toggle();
}

void DeinitWithoutInit(Drive& drive, Figures* figures) {
    ClearCalls();
    drive.Deinit();
    drive.Deinit();
    if (CountCalls(EntryRemoveKeyEventHook) != 0) ++figures->wrong;
    drive.Init();
    drive.Toggle();
    for (int i = 0; i < 30; ++i) drive.Event(0x10300 + static_cast<uint32_t>(i), i);
    drive.Toggle();
    drive.Disconnect();
}

void ClicksBeforeInit(Drive& drive, Figures* figures) {
    drive.Toggle();
    drive.Event(0x10000, 1);  // no hook yet: nobody takes it
    drive.Reset();
    drive.Update();
    drive.Disconnect();
    drive.Toggle();
    if (KeyEventHookCount() != 0) ++figures->wrong;
    drive.Init();
    drive.Toggle();
    for (int i = 0; i < 450; ++i) drive.Event(0x10000 + static_cast<uint32_t>(i), i);
    drive.Update();
    drive.Toggle();
    drive.Disconnect();
}

void InitTwice(Drive& drive, Figures* figures) {
    drive.Init();
    drive.Toggle();
    drive.Event(0x10001, 1);
    drive.Init();
    if (KeyEventHookCount() != 1) ++figures->wrong;
    drive.Reset();  // empties the log, then writes the one record held
    for (int i = 0; i < 500; ++i) drive.Event(0x10000 + static_cast<uint32_t>(i), i);
    drive.Update();
    drive.Toggle();
    drive.Disconnect();
}

struct Case {
    const char* name;
    void (*run)(Drive&, Figures*);
};
const Case Cases[] = {
    {"long run", LongRun},
    {"failing writes", LongRunWithFailingWrites},
    {"message 15 twice", UnloadTwice},
    {"deinit without init", DeinitWithoutInit},
    {"clicks before init", ClicksBeforeInit},
    {"init twice", InitTwice},
};

// Runs one case in this process and writes its figures to the result file.
int RunCase(const std::string& name, const std::string& folder, const std::string& resultPath) {
    const Case* found = nullptr;
    for (const Case& c : Cases)
        if (name == c.name) found = &c;
    if (!found || !SetCurrentDirectoryA(folder.c_str())) return 2;
    ResetHost();
    SetTexts();
    Drive drive;
    Figures figures;
    if (!drive.Open()) return 3;
    found->run(drive, &figures);
    if (drive.hooked) drive.Deinit();
    CountLeaks(&figures);
    drive.Close();
    CountRecords(drive, ReadFileBytes(folder + "\\" + LogName), &figures);
    FILE* result = std::fopen(resultPath.c_str(), "w");
    if (!result) return 4;
    std::fprintf(result, "%ld %ld %ld %ld %ld\n", figures.taken, figures.lost, figures.extra, figures.leaks,
                 figures.wrong);
    std::fclose(result);
    return 0;
}

// ---- the parent: one child per case ---------------------------------------------

struct Outcome {
    bool crashed = false, hung = false;
    Figures figures;
};

Outcome RunChild(const Case& c) {
    Outcome outcome;
    std::string tag = c.name;
    for (char& ch : tag)
        if (ch == ' ') ch = '_';
    const std::string folder = MakeScratchFolder("robust_" + tag);
    const std::string resultPath = folder + "\\figures.txt";
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string command = std::string("\"") + program + "\" --case \"" + c.name + "\" \"" + folder + "\" \"" +
                          resultPath + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        outcome.crashed = true;
        return outcome;
    }
    // A watchdog, not a measure: far beyond what a case takes on a loaded machine.
    const DWORD limit = 600000u * static_cast<DWORD>(Scale());
    if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
        outcome.hung = true;
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    FILE* result = std::fopen(resultPath.c_str(), "r");
    Figures& f = outcome.figures;
    if (!result || std::fscanf(result, "%ld %ld %ld %ld %ld", &f.taken, &f.lost, &f.extra, &f.leaks, &f.wrong) != 5)
        outcome.crashed = !outcome.hung;
    if (result) std::fclose(result);
    if (code != 0 && !outcome.hung) outcome.crashed = true;
    return outcome;
}

TEST(RecorderRobustness, LongRunAndHostileOrders) {
    long crashes = 0, hangs = 0, leaks = 0, lost = 0, extra = 0, wrong = 0;
    for (const Case& c : Cases) {
        Outcome o = RunChild(c);
        std::printf("recorder robustness: %-20s %s records taken %ld, lost %ld, extra %ld, leaks %ld, failed checks %ld\n",
                    c.name, o.crashed ? "CRASHED" : o.hung ? "HUNG" : "ran", o.figures.taken, o.figures.lost,
                    o.figures.extra, o.figures.leaks, o.figures.wrong);
        crashes += o.crashed;
        hangs += o.hung;
        leaks += o.figures.leaks;
        lost += o.figures.lost;
        extra += o.figures.extra;
        wrong += o.figures.wrong;
        EXPECT_FALSE(o.crashed) << c.name;
        EXPECT_FALSE(o.hung) << c.name;
        EXPECT_EQ(0, o.figures.leaks) << c.name;
        EXPECT_EQ(0, o.figures.lost) << c.name;
        EXPECT_EQ(0, o.figures.extra) << c.name;
        EXPECT_EQ(0, o.figures.wrong) << c.name;
        EXPECT_LT(0, o.figures.taken) << c.name << ": no record was taken, so none could be lost";
    }
    std::printf("recorder robustness (scale %d): cases %zu, crashes %ld, hangs %ld, leaks %ld, records lost %ld, "
                "records extra %ld, failed checks %ld\n",
                Scale(), sizeof Cases / sizeof Cases[0], crashes, hangs, leaks, lost, extra, wrong);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--case") == 0) return RunCase(argv[2], argv[3], argv[4]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
