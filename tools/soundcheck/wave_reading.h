// soundcheck's own reading of a sound file, independent of the module: it
// walks the file the way the module's loader does and names the first thing
// that would keep the sound silent.
#pragma once

#include <stdint.h>

#include <string>

struct WaveFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

struct WaveReading {
    bool formatRead = false;   // the 16 bytes of "fmt " were there
    WaveFormat format;
    bool dataFound = false;
    uint32_t dataBytes = 0;    // as the "data" chunk declares
    std::string reason;        // empty: the device would get this format and these bytes
};

// Reads `path` (relative to the current folder, as the module does).
WaveReading ReadWave(const std::string& path);

// The common format tags by name ("32-bit float", ...); empty when unknown.
std::string FormatTagName(uint16_t tag);

// "2 channels, 44100 samples a second, 16 bits".
std::string DescribeFormat(const WaveFormat& format);
