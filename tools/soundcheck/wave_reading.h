// soundcheck's reading of a sound file, independent of the module: the WAV
// rules of the sound model name the first thing that would keep the sound
// silent, from the file's chunk headers and format alone.
#pragma once

#include <stdint.h>

#include <string>

#include "device_rules.h"

struct WaveReading {
    bool formatRead = false;   // the 16 bytes of "fmt " were there
    WaveFormat format;
    bool dataFound = false;
    uint32_t dataBytes = 0;    // as the "data" chunk declares
    std::string reason;        // empty: the device would get this format and these bytes
};

// Reads `path` (relative to the current folder, as the module does).
WaveReading ReadWave(const std::string& path);
