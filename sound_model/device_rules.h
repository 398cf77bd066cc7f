// What a DirectSound device checks of a secondary buffer's size and format
// before it makes one: only what it needs to play it. Rates, sample widths
// beyond whole bytes, the average rate's agreement with the rest and the
// reserved field are not checked; a compressed format, which would need a
// converter, is not implemented. These are the answers Wine's own
// DirectSound gives (the DSOUND conformance test asks it and the fake the
// same questions), so the fake, soundcheck and the tests' rules take exactly
// what a device takes.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <dsound.h>

#include <stdint.h>

#include <string>

// The first rule a description breaks, in the order the device checks them.
enum BufferRule {
    BufferTaken,
    BufferSizeOutOfRange,  // below DSBSIZE_MIN or above DSBSIZE_MAX bytes
    BufferNoFormat,
    BufferNoChannels,
    BufferNoRate,
    BufferNoBlockAlign,
    BufferNoAverageRate,
    BufferSampleWidth,     // 0 bits, not whole bytes, or more than 32
    BufferNotPlayable,     // neither PCM nor floating point
};

struct BufferCheck {
    HRESULT result;    // DS_OK when taken
    BufferRule broken;
};

BufferCheck CheckBufferDescription(DWORD bytes, const WAVEFORMATEX* format);

// The 16 bytes of a "fmt " chunk, as a WAV file holds them.
struct WaveFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// The record a loader hands to the device: the format as read, extra size 0.
WAVEFORMATEX FormatRecord(const WaveFormat& format);
WaveFormat FormatFields(const WAVEFORMATEX& record);

// Empty when a buffer of `bytes` bytes in `format` is taken; otherwise the
// broken rule in words.
std::string DeviceRefusal(const WaveFormat& format, DWORD bytes);
// What the device answers for it (0 when taken).
HRESULT DeviceRefusalCode(const WaveFormat& format, DWORD bytes);
