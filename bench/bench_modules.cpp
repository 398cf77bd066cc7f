#include "bench_modules.h"

#include <cstdio>
#include <cstdlib>

#include "import_faults.h"
#include "stand_ins.h"

namespace bench {

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // find_last_of returns npos when there is no separator, and npos + 1 wraps to 0, giving an
    // empty folder; otherwise the trailing separator is kept so a file name can be appended
    // directly.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

bool LoadGaugeModule(const std::string& file, bool patchSystems, LoadedModule* module) {
    headless::LoadOptions options;
    options.services = ServiceTable();
    if (patchSystems)
        options.beforeInit = [](HMODULE library, std::string* why) {
            if (PatchSimConnect(library) && PatchDirectSound(library)) return true;
            *why = "cannot rewrite its SimConnect and DirectSound imports";
            return false;
        };
    if (headless::LoadModule(ProgramFolder() + file, options, module)) return true;
    std::fprintf(stderr, "bench: cannot load %s: %s\n", file.c_str(), module->error.c_str());
    return false;
}

void UnloadGaugeModule(LoadedModule* module) { headless::UnloadModule(module); }

GaugeRecord* GaugeNamed(const LoadedModule& module, const char* name) {
    if (GaugeRecord* gauge = headless::FindGauge(module, name)) return gauge;
    std::fprintf(stderr, "bench: no gauge %s\n", name);
    // Aborts instead of returning null, since every caller dereferences the gauge at once.
    std::abort();
}

void SendGaugeMessage(GaugeRecord* gauge, int32_t message) { gauge->callback(gauge, message, 0); }

// ---- allocation counting ------------------------------------------------------------
// Through the fault layer, which counts every call of an import it watches.
namespace {

struct Allocator {
    const char* dll;
    const char* name;
    // The counting stub must pop these bytes itself. The C runtime routines are cdecl, so they
    // have 0; HeapAlloc's three arguments give 12.
    unsigned argumentBytes;  // removed by a stdcall routine of Windows
};

const Allocator Allocators[] = {
    {"msvcrt.dll", "malloc", 0},      {"msvcrt.dll", "calloc", 0},       {"msvcrt.dll", "realloc", 0},
    {"msvcrt.dll", "_strdup", 0},     {"KERNEL32.dll", "HeapAlloc", 12}, {"KERNEL32.dll", "HeapReAlloc", 16},
    {"KERNEL32.dll", "LocalAlloc", 8}, {"KERNEL32.dll", "GlobalAlloc", 8}, {"KERNEL32.dll", "VirtualAlloc", 16},
};

}  // namespace

int StartCountingAllocations(HMODULE module) {
    int counted = 0;
    for (const Allocator& allocator : Allocators)
        counted += import_faults::Watch(module, allocator.dll, allocator.name, allocator.argumentBytes) ? 1 : 0;
    // Zeroed after all watches are set so that the count starts clean.
    import_faults::ResetCounts();
    return counted;
}

long CountedAllocations() { return import_faults::Allocations(); }
void ResetAllocationCount() { import_faults::ResetCounts(); }
void StopCountingAllocations(HMODULE module) { import_faults::Forget(module); }

}  // namespace bench
