// The measured paths of both modules, each with its minimum: the host calls
// the path cannot avoid, made directly from the bench through the same
// stand-ins.
#pragma once

#include "sound_slot_files.h"

#include <vector>

#include "bench_modules.h"
#include "paired_timing.h"

namespace bench {

// Variables and tokens the systems module needs to start.
void PrepareSystemsHost();
// Start-up of the systems module in the current folder's sound pack; false
// when the module could not be loaded and started.
bool StartSystemsModule(LoadedModule* module);
std::vector<PathCase> SystemsPaths();
GaugeRecord* SystemsMainGauge();

bool StartRecorderModule(LoadedModule* module);
std::vector<PathCase> RecorderPaths();


}  // namespace bench
