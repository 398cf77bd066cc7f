// The systems module's start-up, which loads every sound slot's WAV file,
// timed against loading the same files directly, and the working set it
// leaves behind.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

struct StartUpResult {
    std::string pack;
    size_t dataBytes;       // sample bytes of the 16 loads
    double moduleMs;        // median start-up
    double mmioMs;          // median of the mmio loads
    double readFileMs;      // median of the ReadFile + memcpy loads
    double ratioMmio;       // median of paired ratios
    double ratioReadFile;
    double workingSetGrowth;  // bytes, median
};

// Writes the pack's files below the current folder: the 16 slots' files
// with data chunks of `smallest` to `largest` bytes, or all of one size.
size_t WriteSoundPack(size_t smallest, size_t largest);
// Loads and starts the module `reps` times; false when it would not start.
bool MeasureStartUp(const std::string& pack, int reps, StartUpResult* result);

}  // namespace bench
