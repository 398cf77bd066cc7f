// What the systems module's loader makes of a sound file, and then what the
// device makes of the buffer it asks for, worked out from the file's chunk
// headers and format alone. The loader's walk, bounds and size checks are
// its own (host/wave_file_limits.h); the device's are device_rules.h. The
// first rule a file breaks is its reason, one of a fixed set, each with one
// text.
#pragma once

#include <stdint.h>

#include <string>

#include "device_rules.h"
#include "wave_source.h"

enum WaveReason {
    WaveLoads,               // the loader reads it and the device takes its buffer
    WaveFileMissing,         // nothing could be opened in the file's place
    WaveNotRiffWave,         // no "RIFF" ... "WAVE" header
    WaveNoFormatChunk,
    WaveFormatBeyondSearch,  // the "fmt " chunk comes after the chunks a search reads
    WaveFormatBeyondReach,   // ... or after a chunk that ends past the file layer's reach
    WaveFormatTooShort,      // it declares fewer bytes than the loader reads
    WaveFormatCutOff,        // the file ends within those bytes
    WaveNotPcm,
    WaveNoDataChunk,
    WaveDataBeyondSearch,
    WaveDataBeyondReach,
    WaveFileBeyondReach,     // the file is larger than the file layer's positions reach
    WaveDataBeyondFile,      // the "data" chunk declares more bytes than follow it
    WaveDeviceRefused,       // the loader asks, the device refuses: see `device`
};

struct WaveCheck {
    WaveReason reason = WaveFileMissing;
    uint64_t fileBytes = 0;
    bool formatRead = false;     // the 16 bytes of the first "fmt " chunk were there
    WaveFormat format;
    uint32_t formatDeclared = 0; // the "fmt " chunk's size field
    unsigned formatNumber = 0;   // which chunk of the file it is, from 1
    uint64_t formatAt = 0;       // offset of its first byte
    bool dataFound = false;      // a "data" chunk is in the file, within reach or not
    uint64_t dataAt = 0;         // offset of its first sample byte
    uint32_t dataBytes = 0;      // as it declares
    unsigned dataNumber = 0;     // which chunk of the file it is, from 1
    BufferRule device = BufferTaken;
    HRESULT deviceResult = DS_OK;
};

WaveCheck CheckWave(WaveSource& source);

// The loader hands the file to the device (which may still refuse it).
inline bool LoaderAsksDevice(const WaveCheck& check) {
    return check.reason == WaveLoads || check.reason == WaveDeviceRefused;
}

// The reason in words, with the numbers of this file; empty for WaveLoads.
std::string WaveReasonText(const WaveCheck& check);

// The common format tags by name ("32-bit float", ...); empty when unknown.
std::string FormatTagName(uint16_t tag);
// "2 channels, 44100 samples a second, 16 bits, block 4, 176400 bytes a second".
std::string DescribeFormat(const WaveFormat& format);
