#include "bench_modules.h"

#include <cstdio>
#include <cstdlib>

#include "import_patch.h"
#include "stand_ins.h"

namespace bench {

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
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
    std::abort();
}

void SendGaugeMessage(GaugeRecord* gauge, int32_t message) { gauge->callback(gauge, message, 0); }

// ---- allocation counting ------------------------------------------------------------
namespace {

volatile long Allocations;

void* (*OriginalMalloc)(size_t);
void* (*OriginalCalloc)(size_t, size_t);
void* (*OriginalRealloc)(void*, size_t);
char* (*OriginalStrdup)(const char*);
LPVOID(WINAPI* OriginalHeapAlloc)(HANDLE, DWORD, SIZE_T);
LPVOID(WINAPI* OriginalHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T);
HLOCAL(WINAPI* OriginalLocalAlloc)(UINT, SIZE_T);
HGLOBAL(WINAPI* OriginalGlobalAlloc)(UINT, SIZE_T);
LPVOID(WINAPI* OriginalVirtualAlloc)(LPVOID, SIZE_T, DWORD, DWORD);

void* CountingMalloc(size_t n) { ++Allocations; return OriginalMalloc(n); }
void* CountingCalloc(size_t n, size_t s) { ++Allocations; return OriginalCalloc(n, s); }
void* CountingRealloc(void* p, size_t n) { ++Allocations; return OriginalRealloc(p, n); }
char* CountingStrdup(const char* s) { ++Allocations; return OriginalStrdup(s); }
LPVOID WINAPI CountingHeapAlloc(HANDLE h, DWORD f, SIZE_T n) { ++Allocations; return OriginalHeapAlloc(h, f, n); }
LPVOID WINAPI CountingHeapReAlloc(HANDLE h, DWORD f, LPVOID p, SIZE_T n) {
    ++Allocations;
    return OriginalHeapReAlloc(h, f, p, n);
}
HLOCAL WINAPI CountingLocalAlloc(UINT f, SIZE_T n) { ++Allocations; return OriginalLocalAlloc(f, n); }
HGLOBAL WINAPI CountingGlobalAlloc(UINT f, SIZE_T n) { ++Allocations; return OriginalGlobalAlloc(f, n); }
LPVOID WINAPI CountingVirtualAlloc(LPVOID a, SIZE_T n, DWORD t, DWORD p) {
    ++Allocations;
    return OriginalVirtualAlloc(a, n, t, p);
}

struct Hook {
    const char* dll;
    const char* name;
    void* counting;
    void** original;  // where the module's previous address is kept
};

const Hook Hooks[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(CountingMalloc), reinterpret_cast<void**>(&OriginalMalloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(CountingCalloc), reinterpret_cast<void**>(&OriginalCalloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(CountingRealloc), reinterpret_cast<void**>(&OriginalRealloc)},
    {"msvcrt.dll", "_strdup", reinterpret_cast<void*>(CountingStrdup), reinterpret_cast<void**>(&OriginalStrdup)},
    {"KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(CountingHeapAlloc),
     reinterpret_cast<void**>(&OriginalHeapAlloc)},
    {"KERNEL32.dll", "HeapReAlloc", reinterpret_cast<void*>(CountingHeapReAlloc),
     reinterpret_cast<void**>(&OriginalHeapReAlloc)},
    {"KERNEL32.dll", "LocalAlloc", reinterpret_cast<void*>(CountingLocalAlloc),
     reinterpret_cast<void**>(&OriginalLocalAlloc)},
    {"KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(CountingGlobalAlloc),
     reinterpret_cast<void**>(&OriginalGlobalAlloc)},
    {"KERNEL32.dll", "VirtualAlloc", reinterpret_cast<void*>(CountingVirtualAlloc),
     reinterpret_cast<void**>(&OriginalVirtualAlloc)},
};

}  // namespace

int StartCountingAllocations(HMODULE module) {
    int counted = 0;
    for (const Hook& hook : Hooks) {
        void* previous = PatchImport(module, hook.dll, hook.name, hook.counting);
        if (!previous) continue;
        *hook.original = previous;
        ++counted;
    }
    Allocations = 0;
    return counted;
}

long CountedAllocations() { return Allocations; }
void ResetAllocationCount() { Allocations = 0; }

void StopCountingAllocations(HMODULE module) {
    for (const Hook& hook : Hooks)
        if (ImportedAddress(module, hook.dll, hook.name) == hook.counting) PatchImport(module, hook.dll, hook.name, *hook.original);
}

}  // namespace bench
