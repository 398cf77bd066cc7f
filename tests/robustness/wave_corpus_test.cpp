// The WAV corpus through the real module. Fifteen corpus files at a time
// stand in the aircraft's sound files (the two primer slots share one); each
// group gets a whole life of the module: start-up, a play request on every
// slot, the sounds run to their end, shut-down. Every slot's outcome is held
// against the loading rules of wave_oracle; batches of groups run in child
// processes so that a crash or a hang is counted, not fatal.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "aircraft.h"
#include "child_batches.h"
#include "end_of_life.h"
#include "cockpit_sound_files.h"
#include "fake_dsound_access.h"
#include "headless_host.h"
#include "mmio_hooks.h"
#include "slot_outcomes.h"
#include "slot_verdict.h"
#include "test_paths.h"
#include "wave_corpus.h"
#include "wave_oracle.h"

using namespace headless;
using namespace fakes;

namespace {

// Fifteen files fill the fifteen places in SoundFiles; the sixteen rows reach them through
// FileOfRow.
const int FilesPerGroup = 15;
// With these values a batch covers up to 120 corpus files in one child process.
const int GroupsPerBatch = 8;
// A batch takes a few seconds; one still running after this has hung.
const DWORD BatchHangMilliseconds = 300000;

int BatchCount(size_t files) {
    // Two ceiling divisions: 1000 files make 67 groups, and 67 groups make 9 batches, the last
    // with 3 groups.
    size_t groups = (files + FilesPerGroup - 1) / FilesPerGroup;
    return static_cast<int>((groups + GroupsPerBatch - 1) / GroupsPerBatch);
}

struct GroupChecker {
    BatchReport* report;
    // Every fault is counted, but only the first 200 messages are kept, which bounds the report of
    // a badly broken batch.
    void Fault(const std::string& what) {
        ++report->figures["faults"];
        if (report->faults.size() < 200) report->faults.push_back(what);
    }
    // A leak counts both among the leaks and among the faults.
    void Leak(const std::string& what) {
        ++report->figures["leaks"];
        Fault("leak: " + what);
    }
};

// What one row's loads did, told apart by the order of the calls: a row's
// load runs from its file's open to the next row's open.
struct RowLoad {
    // Set by a CreateSoundBuffer call that falls inside this row's load.
    bool asked = false;
    uint32_t bytesAsked = 0;
    int buffer = 0;  // made for it, 0 for none
};

// Row k's load spans from the k-th mmioOpenA to the next one. Any open count other than 16 is a
// fault and leaves every row marked as not asked.
std::vector<RowLoad> StartUpLoads(GroupChecker& check) {
    std::vector<uint32_t> opens;
    for (const MmioCall& call : MmioCalls())
        if (call.function == "mmioOpenA") opens.push_back(call.sequence);
    std::vector<RowLoad> rows(16);
    if (opens.size() != 16) {
        check.Fault("start-up opened " + std::to_string(opens.size()) + " files, not 16");
        return rows;
    }
    // The sentinel lets upper_bound always find an end. With opens at 10, 20, …, 160, a create at
    // 15 lands in row 1 and one at 170 in row 16; one at 5, before any open, gives row 0 and a
    // fault. upper_bound needs the sequences in ascending order.
    opens.push_back(0xFFFFFFFF);
    for (const FakeDSoundCall& create : DSoundCalls("CreateSoundBuffer")) {
        int row = static_cast<int>(std::upper_bound(opens.begin(), opens.end(), create.sequence) - opens.begin());
        // A second create in the same row is reported and dropped; the first one is kept.
        if (row < 1 || row > 16 || rows[row - 1].asked) {
            check.Fault("a buffer asked outside one load of each row");
            continue;
        }
        rows[row - 1].asked = true;
        // Taken from the create call's third argument.
        rows[row - 1].bytesAsked = create.args[2];
        rows[row - 1].buffer = create.created;
    }
    return rows;
}

// soundcheck's report of every row after the start-up, from the same calls
// soundcheck watches: it must say what the module did, and never that it
// cannot explain it.
template <typename RowName>
void ExplainAsSoundcheck(RowName name, GroupChecker& check) {
    struct Event {
        uint32_t sequence;
        const MmioCall* open;
        const FakeDSoundCall* device;
    };
    // Held in a local vector so the Event pointers into it stay valid through the replay.
    std::vector<FakeDSoundCall> deviceCalls = DSoundCalls();
    std::vector<Event> events;
    for (const MmioCall& call : MmioCalls())
        if (call.function == "mmioOpenA") events.push_back({call.sequence, &call, nullptr});
    for (const FakeDSoundCall& call : deviceCalls) events.push_back({call.sequence, nullptr, &call});
    // Merged by sequence number so the tracker sees opens and device calls in the order they
    // happened.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.sequence < b.sequence; });
    SlotOutcomeTracker tracker;
    for (const Event& event : events) {
        if (event.open)
            tracker.FileOpened(event.open->path, event.open->handle != nullptr);
        else
            tracker.DeviceCall(*event.device);
    }
    const std::vector<SlotOutcome>& outcomes = tracker.Outcomes();
    for (int row = 1; row <= 16; ++row) {
        const SlotOutcome* outcome = static_cast<size_t>(row) <= outcomes.size() ? &outcomes[row - 1] : nullptr;
        SlotReport report = JudgeSlot(SoundSlotFiles[row - 1], outcome);
        bool kept = outcome && outcome->alive && outcome->filled;
        // Agreement needs a reason without "unexplained" and a loaded flag equal to whether the
        // buffer is alive and filled.
        if (report.reason.find("unexplained") == std::string::npos && report.loaded == kept) continue;
        ++check.report->figures["soundcheck_disagreements"];
        check.Fault("row " + std::to_string(row) + " (" + name(row) + "): soundcheck says " +
                    (report.loaded ? "OK" : "SILENT") + " \"" + report.reason + "\"");
    }
}

void PutFile(const std::string& folder, const CorpusFile& file, const char* path) {
    std::string full = folder + "\\" + path;
    // A folder entry becomes a directory at the file's path.
    if (file.isFile)
        WriteFileBytes(full, file.bytes);
    else
        CreateDirectoryA(full.c_str(), nullptr);
}

void RemoveFiles(const std::string& folder) {
    for (const std::string& path : SoundFiles()) {
        std::string full = folder + "\\" + path;
        // Deleting the file, or else removing a directory, undoes either kind of PutFile; for
        // places left empty, both calls fail with no effect.
        if (!DeleteFileA(full.c_str())) RemoveDirectoryA(full.c_str());
    }
}

// One life of the module with `group` in the files' places (the rest of
// the fifteen places stay without a file).
void RunGroup(const std::vector<const CorpusFile*>& group, const std::string& folder, GroupChecker& check) {
    // One verdict per place; places past the group hold nothing and are judged as having no file.
    WaveVerdict verdicts[15];
    for (size_t i = 0; i < group.size(); ++i) verdicts[i] = JudgeWaveFile(group[i]->bytes, group[i]->isFile);
    for (size_t i = group.size(); i < 15; ++i) verdicts[i] = JudgeWaveFile("", false);
    check.report->figures["cases"] += static_cast<long long>(group.size());
    for (size_t i = 0; i < group.size(); ++i) PutFile(folder, *group[i], SoundFiles()[i].c_str());
    // Names the corpus file a row reads, or "no file" when its place stayed empty.
    auto name = [&](int row) {
        size_t file = static_cast<size_t>(FileOfRow(row));
        return file < group.size() ? group[file]->name : std::string("no file");
    };

    ResetHost();
    Module module;
    // A module that fails to load, or lacks its fakes or hooks, counts as one fault and ends the
    // group with no row checks.
    if (!LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) {
        check.Fault("module did not load: " + module.error);
        return;
    }
    if (!DSoundFakeLoaded() || !HookMmio(module.handle)) {
        check.Fault("fakes or hooks missing");
        UnloadModule(&module);
        return;
    }
    SetMatchingAircraft();
    GaugeRecord* main = CreateGauge(module, "Main");
    SendServiceMessage(main, ServicePreUpdate);

    // Start-up: which rows asked the device for a buffer, of what size, and
    // which kept one holding exactly the data chunk.
    std::vector<RowLoad> loads = StartUpLoads(check);
    // Keyed by file, so the two primer rows that share one file count as one mismatch.
    std::set<size_t> mismatched;
    int accepted = 0;
    DWORD longest = 1;
    for (int row = 1; row <= 16; ++row) {
        const WaveVerdict& rule = verdicts[FileOfRow(row)];
        const RowLoad& load = loads[row - 1];
        // Kept means a buffer was made and still has references after start-up.
        bool kept = load.buffer && DSoundBuffer(load.buffer).references > 0;
        std::string verdict = "row " + std::to_string(row) + " (" + name(row) + "): ";
        // When asking or keeping differs from the rules, the row's later checks are skipped.
        if (load.asked != rule.deviceAsked || kept != rule.accepted) {
            mismatched.insert(static_cast<size_t>(FileOfRow(row)));
            check.Fault(verdict + "device asked " + std::to_string(load.asked) + ", buffer kept " +
                        std::to_string(kept) + "; the rules say " + std::to_string(rule.deviceAsked) + ", " +
                        std::to_string(rule.accepted) + " (" + rule.why + ")");
            continue;
        }
        if (load.asked && load.bytesAsked != rule.data.size())
            check.Fault(verdict + "asked " + std::to_string(load.bytesAsked) + " bytes, the data chunk holds " +
                        std::to_string(rule.data.size()));
        if (!kept) continue;
        ++accepted;
        // The buffer must hold the data rounded up to whole blocks with zero bytes: 10 data bytes
        // at block alignment 4 give whole 12 and two zero bytes.
        size_t whole = (rule.data.size() + rule.blockAlign - 1) / rule.blockAlign * rule.blockAlign;
        std::string expected = rule.data + std::string(whole - rule.data.size(), '\0');
        FakeDSoundBufferState buffer = DSoundBuffer(load.buffer);
        if (DSoundBufferBytes(load.buffer) != expected || buffer.locked || buffer.overrun)
            check.Fault(verdict + "the buffer does not hold exactly the data chunk");
        // Play time in milliseconds, plus one: 12 bytes at 8000 bytes a second give 12000 / 8000 +
        // 1 = 2. longest starts at 1, so the clock always advances.
        longest = std::max<DWORD>(longest, static_cast<DWORD>(whole * 1000 / rule.bytesPerSecond + 1));
    }
    check.report->figures["verdict_mismatches"] += static_cast<long long>(mismatched.size());
    check.report->figures["accepted_slots"] += accepted;
    ExplainAsSoundcheck(name, check);

    // A play request on every slot, the sounds run to their end, and every
    // variable is written back.
    for (const char* var : SlotVars) SetNamedVar(var, 1);
    // This update, after every slot variable is set to 1, must give one live buffer and one Play
    // per accepted slot.
    SendServiceMessage(main, ServicePreUpdate);
    if (DSoundLiveBuffers() != accepted)
        check.Fault("after the play requests " + std::to_string(DSoundLiveBuffers()) + " buffers live, not " +
                    std::to_string(accepted));
    if (static_cast<int>(DSoundCalls("Play").size()) != accepted)
        check.Fault(std::to_string(DSoundCalls("Play").size()) + " plays for " + std::to_string(accepted) +
                    " loaded slots");
    // Running the fake device past the longest sound and updating again must write every slot
    // variable back to 0.
    AdvanceDSound(longest);
    SendServiceMessage(main, ServicePreUpdate);
    for (int row = 1; row <= 16; ++row)
        if (NamedVar(SlotVars[row - 1]) != 0)
            check.Fault("row " + std::to_string(row) + " (" + name(row) + ") not written back");

    SendServiceMessage(main, ServiceDestroy);
    EndOfLife end = CheckEndOfLife();
    for (const std::string& leak : end.leaks) check.Leak(leak);
    for (const std::string& fault : end.faults) check.Fault(fault);
    // Only opens that returned a handle count, and each close subtracts one for its path, so a
    // nonzero total is an open without its close or the reverse.
    std::map<std::string, int> opened;
    for (const MmioCall& call : MmioCalls()) {
        if (call.function == "mmioOpenA" && call.handle) ++opened[call.path];
        if (call.function == "mmioClose") --opened[call.path];
    }
    for (const auto& file : opened)
        if (file.second != 0) check.Fault(file.first + ": opens and closes differ by " + std::to_string(file.second));
    UnloadModule(&module);
    RemoveFiles(folder);
}

int RunCorpusBatch(int batch, const std::string& reportPath) {
    // Runs in a child process; the same scale and seed rebuild the parent's corpus in the same
    // order, so the batch number alone picks the files.
    std::vector<CorpusFile> corpus = WaveCorpus(RobustnessScale());
    BatchReport report;
    GroupChecker check{&report};
    std::string folder = MakeScratchFolder("corpus-" + std::to_string(batch));
    // Each batch works in its own scratch folder, which is also made the current directory.
    SetCurrentDirectoryA(folder.c_str());
    MakeSoundFolders();
    // Batch b starts at file b × 120; the final group may hold fewer than 15 files, and a group
    // past the end stops the loop.
    size_t first = static_cast<size_t>(batch) * GroupsPerBatch * FilesPerGroup;
    for (int g = 0; g < GroupsPerBatch; ++g) {
        std::vector<const CorpusFile*> group;
        for (size_t i = first + static_cast<size_t>(g) * FilesPerGroup;
             i < corpus.size() && group.size() < FilesPerGroup; ++i)
            group.push_back(&corpus[i]);
        if (group.empty()) break;
        // Records which files the group covers before it runs.
        SetChildCase("the group of files from " + group.front()->name + " to " + group.back()->name);
        RunGroup(group, folder, check);
        ++report.figures["lifecycles"];
    }
    // The child exits with 0 when the report was written and 1 when it was not.
    return WriteBatchReport(reportPath, report) ? 0 : 1;
}

TEST(WaveCorpus, EveryFileMeetsTheLoadingRulesThroughTheModule) {
    std::vector<CorpusFile> corpus = WaveCorpus(RobustnessScale());
    int batches = BatchCount(corpus.size());
    long long cases = 0, crashes = 0, hangs = 0, leaks = 0, mismatches = 0, accepted = 0, lifecycles = 0, faults = 0,
              disagreements = 0;
    // Each batch runs in its own child process with a hang limit; the parent reaches the same
    // batch count and start indices as the children because both build the same corpus.
    for (int batch = 0; batch < batches; ++batch) {
        BatchOutcome outcome = RunChildBatch("corpus", batch, BatchHangMilliseconds);
        size_t first = static_cast<size_t>(batch) * GroupsPerBatch * FilesPerGroup;
        std::string files = "files " + std::to_string(first) + " on (" + corpus[first].name + ")";
        EXPECT_FALSE(outcome.crashed) << "batch " << batch << ", " << files << ": crashed, exit code "
                                      << outcome.exitCode;
        EXPECT_FALSE(outcome.hung) << "batch " << batch << ", " << files << ": hung";
        crashes += outcome.crashed;
        hangs += outcome.hung;
        std::map<std::string, long long>& figures = outcome.report.figures;
        cases += figures["cases"];
        leaks += figures["leaks"];
        mismatches += figures["verdict_mismatches"];
        accepted += figures["accepted_slots"];
        lifecycles += figures["lifecycles"];
        faults += figures["faults"];
        disagreements += figures["soundcheck_disagreements"];
        // Each fault message a child kept becomes its own failure, in addition to the crash and
        // hang checks.
        for (const std::string& fault : outcome.report.faults) ADD_FAILURE() << "batch " << batch << ": " << fault;
    }
    std::printf("Robustness: WAV corpus (scale %d): %zu files, %lld checked in %lld module lives, %lld slots loaded, "
                "%lld crashes, %lld hangs, %lld leaks, %lld verdict mismatches, %lld soundcheck disagreements, "
                "%lld faults in all\n",
                RobustnessScale(), corpus.size(), cases, lifecycles, accepted, crashes, hangs, leaks, mismatches,
                disagreements, faults);
    // Children write their report only after all their groups, so a batch that stops early has
    // written no figures toward this count.
    EXPECT_EQ(static_cast<long long>(corpus.size()), cases) << "every file went through the module";
}

// Every loading rule, and the device's own checks, decide some file of the
// corpus: a corpus that one early rule refused wholesale would prove little.
TEST(WaveCorpus, EveryRuleDecidesSomeFile) {
    // Fixed at scale 1 so the tally does not depend on the configured scale.
    std::vector<CorpusFile> corpus = WaveCorpus(1);
    std::map<std::string, int> verdicts;
    for (const CorpusFile& file : corpus) {
        WaveVerdict verdict = JudgeWaveFile(file.bytes, file.isFile);
        // Accepted files and refused ones are tallied together, refused ones by their reason.
        ++verdicts[verdict.accepted ? "accepted" : verdict.why];
    }
    // A reason absent from the map reads as 0 through operator[] and fails the check.
    for (const char* why : {"accepted", "not a file", "no RIFF WAVE header", "no format chunk",
                            "format beyond the chunks searched", "format chunk under 16 bytes", "format cut off",
                            "not PCM", "no data chunk", "data beyond the chunks searched",
                            "data chunk longer than the file", "buffer size refused by the device",
                            "format refused by the device"})
        EXPECT_LT(0, verdicts[why]) << why;
}

}  // namespace

int main(int argc, char** argv) {
    std::string suite, reportPath;
    int batch = 0;
    // With child-batch arguments, the process runs only that batch; an unknown suite exits with 2.
    if (ChildBatchArguments(argc, argv, &suite, &batch, &reportPath))
        return suite == "corpus" ? RunCorpusBatch(batch, reportPath) : 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
