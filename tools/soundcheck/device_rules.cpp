#include "device_rules.h"

#include <cstdio>

#include "buffer_rules.h"

namespace {

BufferCheck Check(const WaveFormat& format, DWORD bytes) {
    // Zeroed first, so cbSize and any field not copied below are 0.
    WAVEFORMATEX record = {};
    record.wFormatTag = format.tag;
    record.nChannels = format.channels;
    record.nSamplesPerSec = format.samplesPerSecond;
    record.nAvgBytesPerSec = format.averageBytesPerSecond;
    record.nBlockAlign = format.blockAlign;
    record.wBitsPerSample = format.bitsPerSample;
    return CheckBufferDescription(bytes, &record);
}

}  // namespace

std::string DeviceRefusal(const WaveFormat& format, DWORD bytes) {
    char text[160] = "";
    // A taken buffer, or any result not listed, leaves the text empty.
    switch (Check(format, bytes).broken) {
    case BufferTaken: break;
    case BufferSizeOutOfRange:
        std::snprintf(text, sizeof text, "a sound of %lu bytes; a buffer holds %lu to %lu bytes",
                      static_cast<unsigned long>(bytes), static_cast<unsigned long>(DSBSIZE_MIN),
                      static_cast<unsigned long>(DSBSIZE_MAX));
        break;
    case BufferNoFormat: std::snprintf(text, sizeof text, "no format"); break;
    case BufferNoChannels: std::snprintf(text, sizeof text, "no channels"); break;
    case BufferNoRate: std::snprintf(text, sizeof text, "a rate of 0 samples a second"); break;
    case BufferNoBlockAlign: std::snprintf(text, sizeof text, "a block alignment of 0"); break;
    case BufferNoAverageRate: std::snprintf(text, sizeof text, "an average of 0 bytes a second"); break;
    case BufferSampleWidth:
        std::snprintf(text, sizeof text, "%u bits per sample; the device takes whole bytes, 8 to 32 bits",
                      format.bitsPerSample);
        break;
    case BufferNotPlayable:
        std::snprintf(text, sizeof text, "format tag %u is neither PCM nor floating point", format.tag);
        break;
    }
    return text;
}

// Runs the same check again, so the code always matches the rule that DeviceRefusal puts into
// words.
HRESULT DeviceRefusalCode(const WaveFormat& format, DWORD bytes) { return Check(format, bytes).result; }
