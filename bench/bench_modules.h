// Loading the real modules as the host does, with the stand-ins' services
// table, and counting their allocations through their import tables.
#pragma once

#include <windows.h>

#include <string>

#include "gauge_interface.h"
#include "headless_host.h"

namespace bench {

typedef headless::Module LoadedModule;

// The folder of bench.exe, where the modules are built too.
std::string ProgramFolder();
// Loads through the headless host's loader, offering the stand-ins'
// services table. For the systems module, pass patch = true to rewrite its
// SimConnect and DirectSound imports to the stand-ins before init.
bool LoadGaugeModule(const std::string& file, bool patchSystems, LoadedModule* module);
void UnloadGaugeModule(LoadedModule* module);
GaugeRecord* GaugeNamed(const LoadedModule& module, const char* name);
void SendGaugeMessage(GaugeRecord* gauge, int32_t message);

// Allocation counting: every allocating routine the module imports from the
// C runtime and kernel32 is rewritten to count and forward. Returns how
// many such imports the module has.
int StartCountingAllocations(HMODULE module);
long CountedAllocations();  // allocating calls since the last reset
void ResetAllocationCount();
void StopCountingAllocations(HMODULE module);

}  // namespace bench
