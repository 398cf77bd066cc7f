// Robustness of the recorder: a long run of events with update passes, and
// the host calling the module in hostile orders. Each case runs in a child
// process of this program (child_batches), so that a crash or a hang is
// counted instead of ending the run; the parent prints the figures and fails
// on any fault.
//
// ROBUSTNESS_SCALE (a whole number, 1 when unset) multiplies the length of
// the long runs: 1,000,000 events, and 200,000 with failing writes, at 1.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "child_batches.h"
#include "headless_host.h"
#include "import_faults.h"
#include "key_event_names.h"
#include "panel_services.h"
#include "test_paths.h"
#include "gauge_panel.h"

using namespace headless;

namespace {

int Scale() { return RobustnessScale(); }

// The module's heap blocks and streams are followed, and its writes made to
// fail part way, by the fault layer over its C runtime imports.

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
    Module module;
    GaugeRecord* gauge = nullptr;
    bool hooked = false;            // the module's hook is installed
    bool logging = false;
    std::vector<std::string> held;  // record lines held by the module
    std::vector<std::string> taken; // every record line taken, in order
    double clock = 0;

    // Loaded as the host loads it, but init is left to the case.
    bool Open() {
        LoadOptions options;
        options.allowedEntries = RecorderModuleEntries;
        options.init = false;
        options.beforeInit = [](HMODULE library, std::string*) {
            import_faults::Reset();
            return import_faults::WatchRuntime(library) > 0;
        };
        if (!LoadModule(BuiltFile("Quillet.gau"), options, &module)) return false;
        gauge = FindGauge(module, "keyquill");
        return gauge != nullptr;
    }
    void Init() {
        InitModule(module);
        hooked = true;
    }
    void Deinit() {
        DeinitModule(module);
        hooked = false;
        held.clear();  // the buffer is gone
    }
    void Close() { ReleaseModule(&module); }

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
        import_faults::ClearFaults();
        import_faults::LimitBytes(budget);
        SendServiceMessage(gauge, ServicePreUpdate);
        bool hit = import_faults::Strikes() > 0;
        import_faults::ClearFaults();
        if (!hit && held.size() >= 400) held.clear();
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
    figures->leaks = import_faults::LiveBlocks() + import_faults::OpenStreams() + static_cast<long>(KeyEventHookCount());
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

// Runs one case in this process, in the folder of its report, and writes
// its figures there.
int RunCase(int index, const std::string& reportPath) {
    if (index < 0 || static_cast<size_t>(index) >= sizeof Cases / sizeof Cases[0]) return 2;
    const Case& found = Cases[index];
    const std::string folder = reportPath.substr(0, reportPath.find_last_of('\\'));
    if (!SetCurrentDirectoryA(folder.c_str())) return 2;
    SetChildCase(found.name);
    ResetHost();
    SetTexts();
    Drive drive;
    Figures figures;
    if (!drive.Open()) return 3;
    found.run(drive, &figures);
    if (drive.hooked) drive.Deinit();
    CountLeaks(&figures);
    drive.Close();
    CountRecords(drive, ReadFileBytes(folder + "\\" + LogName), &figures);
    BatchReport report;
    report.figures["taken"] = figures.taken;
    report.figures["lost"] = figures.lost;
    report.figures["extra"] = figures.extra;
    report.figures["leaks"] = figures.leaks;
    report.figures["wrong"] = figures.wrong;
    return WriteBatchReport(reportPath, report) ? 0 : 4;
}

// ---- the parent: one child per case ---------------------------------------------

struct Outcome {
    bool crashed = false, hung = false;
    Figures figures;
};

Outcome RunChild(int index) {
    // A watchdog, not a measure: far beyond what a case takes on a loaded machine.
    BatchOutcome batch = RunChildBatch("recorder", index, 600000u * static_cast<DWORD>(Scale()));
    Outcome outcome;
    outcome.crashed = batch.crashed;
    outcome.hung = batch.hung;
    std::map<std::string, long long>& figures = batch.report.figures;
    outcome.figures.taken = static_cast<long>(figures["taken"]);
    outcome.figures.lost = static_cast<long>(figures["lost"]);
    outcome.figures.extra = static_cast<long>(figures["extra"]);
    outcome.figures.leaks = static_cast<long>(figures["leaks"]);
    outcome.figures.wrong = static_cast<long>(figures["wrong"]);
    return outcome;
}

TEST(RecorderRobustness, LongRunAndHostileOrders) {
    long crashes = 0, hangs = 0, leaks = 0, lost = 0, extra = 0, wrong = 0;
    for (size_t index = 0; index < sizeof Cases / sizeof Cases[0]; ++index) {
        const Case& c = Cases[index];
        Outcome o = RunChild(static_cast<int>(index));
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
    std::string suite, reportPath;
    int batch = 0;
    if (ChildBatchArguments(argc, argv, &suite, &batch, &reportPath))
        return suite == "recorder" ? RunCase(batch, reportPath) : 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
