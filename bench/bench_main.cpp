// The benchmark's program: measures every hot path of both modules against
// the host calls it must make, the systems module's start-up against direct
// WAV loads, the working set that start-up leaves, and the allocations on
// the pass and event paths. It prints results only: there is nothing to pass
// or fail. `--quick` makes smaller batches and fewer pairs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_modules.h"
#include "keylog_speed.h"
#include "module_paths.h"
#include "paired_timing.h"
#include "stand_ins.h"
#include "wave_startup.h"

// The bench's own ImportTable: the minimum calls go through the stand-ins'
// table exactly as the modules' calls do.
extern "C" {
ImportTableRecord ImportTable = {{ImportPanelServicesId, nullptr}, {0, nullptr}};
}

namespace {

using namespace bench;

// A private folder for the sound packs and the key event log.
std::string MakeWorkFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps two bench runs at once from sharing a sound pack or log. A
    // failed CreateDirectoryA, for example because the folder already exists, is ignored.
    std::string folder = std::string(temp) + "q7t2_bench_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void RemoveWorkFolder(const std::string& folder) {
    // Only the files the bench writes are deleted, each named in SoundSlotFiles; the folders
    // follow innermost first, because RemoveDirectoryA removes only empty folders.
    for (const SoundSlotFile& slot : SoundSlotFiles) DeleteFileA((folder + "\\" + slot.file).c_str());
    DeleteFileA((folder + "\\Key_Events_Sent.log").c_str());
    RemoveDirectoryA((folder + "\\Sound\\Q7T2_Sound").c_str());
    RemoveDirectoryA((folder + "\\Sound").c_str());
    RemoveDirectoryA(folder.c_str());
}

void PrintPathHeader() {
    std::printf("| path | module, ns | minimum, ns | ratio | minimum made of |\n");
    std::printf("|---|---:|---:|---:|---|\n");
}

void PrintPath(const PathResult& result) {
    std::printf("| %s | %.0f | %.0f | %.2f | %s |\n", result.name.c_str(), result.moduleNs, result.minimumNs,
                result.ratio, result.minimumName.c_str());
    // Each row is flushed as soon as it is measured, so progress shows while later paths still
    // run.
    std::fflush(stdout);
}

void PrintStartUp(const StartUpResult& r) {
    std::printf("| WAV start-up, %s (%.0f KB of samples) | %.2f ms | mmio %.2f ms | %.2f |\n", r.pack.c_str(),
                r.dataBytes / 1024.0, r.moduleMs, r.mmioMs, r.ratioMmio);
    std::printf("| WAV start-up, %s | %.2f ms | ReadFile+memcpy %.2f ms | %.2f |\n", r.pack.c_str(), r.moduleMs,
                r.readFileMs, r.ratioReadFile);
    std::fflush(stdout);
}

// Allocating calls the module makes through its imports while each path
// runs `calls` times.
void CountPathAllocations(const char* file, HMODULE module, const std::vector<PathCase>& paths, int calls) {
    int imports = StartCountingAllocations(module);
    std::printf("| %s: %d allocating imports counted | | |\n", file, imports);
    for (const PathCase& path : paths) {
        if (path.setUp) path.setUp();
        if (path.beforeBatch) path.beforeBatch();
        if (path.moduleBefore) path.moduleBefore();
        // Zeroed after the untimed set-up steps, so only allocations made inside the batch are
        // counted; the minimum batch never runs here.
        ResetAllocationCount();
        // A path that is not scalable keeps its own count, because its batch is the module's whole
        // capacity; the recorder's logging-on path runs 400 calls whatever `calls` is.
        int n = path.scalable ? calls : path.calls;
        path.moduleBatch(n);
        std::printf("| %s | %d | %ld |\n", path.name.c_str(), n, CountedAllocations());
    }
    StopCountingAllocations(module);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int pairs = quick ? 5 : 15;
    // The divisor shrinks only scalable batches: in quick mode a 4000-call path runs 400 calls per
    // batch.
    int divisor = quick ? 10 : 1;
    int startUpReps = quick ? 5 : 21;
    // This must come before any module load or minimum batch.
    ImportTable.services.table = ServiceTable();

    std::string folder = MakeWorkFolder();
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    // The modules and the recorder's minimum use relative paths such as ./Key_Events_Sent.log, so
    // the work folder becomes the current folder; the previous one is restored before the folder
    // is removed.
    SetCurrentDirectoryA(folder.c_str());
    StartBusyThread();
    std::printf("Benchmark%s: %d pairs per path, ratio = median of module/minimum over the pairs; one CPU busy.\n\n",
                quick ? " (quick)" : "", pairs);

    bool ok = true;
    PrepareSystemsHost();
    std::printf("| start-up | module | minimum | ratio |\n|---|---:|---:|---:|\n");
    const struct {
        const char* name;
        size_t smallest, largest;
    } packs[] = {{"realistic pack (16 loads of 20-200 KB)", 20 * 1024, 200 * 1024},
                 {"10 MB pack (16 loads of 640 KB)", 640 * 1024, 640 * 1024}};
    std::vector<StartUpResult> startUps;
    for (const auto& pack : packs) {
        StartUpResult result = {};
        result.dataBytes = WriteSoundPack(pack.smallest, pack.largest);
        // A failed start-up breaks out, and ok = false skips every later section except unloading
        // and clean-up.
        if (!MeasureStartUp(pack.name, startUpReps, &result)) {
            ok = false;
            break;
        }
        PrintStartUp(result);
        startUps.push_back(result);
    }
    std::printf("\n| working set after start-up | growth, KB | data, KB | growth - data, KB |\n|---|---:|---:|---:|\n");
    for (const StartUpResult& r : startUps)
        std::printf("| %s | %.0f | %.0f | %.0f |\n", r.pack.c_str(), r.workingSetGrowth / 1024, r.dataBytes / 1024.0,
                    (r.workingSetGrowth - static_cast<double>(r.dataBytes)) / 1024);

    // The passes run over the realistic pack.
    WriteSoundPack(20 * 1024, 200 * 1024);
    LoadedModule systems, recorder;
    std::vector<PathCase> systemsPaths, recorderPaths;
    if (ok && StartSystemsModule(&systems)) {
        systemsPaths = SystemsPaths();
        std::printf("\n");
        PrintPathHeader();
        for (const PathCase& path : systemsPaths) PrintPath(MeasurePath(path, pairs, divisor));
    } else {
        ok = false;
    }
    if (ok && StartRecorderModule(&recorder)) {
        recorderPaths = RecorderPaths();
        for (const PathCase& path : recorderPaths) PrintPath(MeasurePath(path, pairs, divisor));
    } else {
        ok = false;
    }
    // The busy thread runs only through the timed rows; allocation counting and the keylog rows
    // run without it.
    StopBusyThread();

    if (ok) {
        std::printf("\n| allocations through the imports | calls | allocations |\n|---|---:|---:|\n");
        // Counting runs after all timing, so no timed batch passes through the counting imports. A
        // module that failed to start is never reached here, because ok is already false.
        CountPathAllocations("Varnek_Q7T2.dll", systems.handle, systemsPaths, 100);
        CountPathAllocations("Quillet.gau", recorder.handle, recorderPaths, 100);
    }
    if (systems.handle) {
        // The systems module's main gauge gets the destroy message before unloading; the recorder
        // is unloaded without one.
        SendGaugeMessage(SystemsMainGauge(), ServiceDestroy);
        UnloadGaugeModule(&systems);
    }
    if (recorder.handle) UnloadGaugeModule(&recorder);
    if (ok) ok = RunKeylogRows(folder, quick);
    // The previous folder is restored first, because Windows will not remove a folder that is a
    // process's current folder.
    SetCurrentDirectoryA(previous);
    RemoveWorkFolder(folder);
    if (!ok) std::fputs("bench: stopped early\n", stderr);
    return ok ? 0 : 1;
}
