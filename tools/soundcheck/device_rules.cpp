// The rules follow what DirectSound documents for a secondary buffer and
// what Wine's builtin DirectSound does, so that a file this tool passes
// plays on an author's machine and one it refuses is refused there too:
//   - buffer bytes below DSBSIZE_MIN (4) or above DSBSIZE_MAX (0x0FFFFFFF):
//     DSERR_INVALIDPARAM (an empty "data" chunk gives 0 bytes);
//   - a format tag other than PCM: DSERR_BADFORMAT (the module never hands
//     one over; listed so the rules stand on their own);
//   - no channels, or bits per sample other than 8 or 16 for PCM:
//     DSERR_BADFORMAT (DirectSound's secondary buffers mix only these);
//   - block alignment other than channels x bits / 8, or average bytes per
//     second other than samples per second x block alignment:
//     DSERR_INVALIDPARAM (the device reads the buffer by those numbers, and
//     an inconsistent header would play at the wrong speed or shift);
//   - samples per second outside DSBFREQUENCY_MIN to DSBFREQUENCY_MAX:
//     DSERR_BADFORMAT, the range a buffer's frequency may be set to.
// The first rule broken, in this order, is the one reported.
#include "device_rules.h"

#include <dsound.h>

#include <cstdio>

namespace {

struct Rule {
    HRESULT code;
    std::string text;
};

Rule Check(const WaveFormat& format, DWORD bytes) {
    char text[160];
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX) {
        std::snprintf(text, sizeof text, "a sound of %lu bytes; a buffer holds %lu to %lu bytes",
                      static_cast<unsigned long>(bytes), static_cast<unsigned long>(DSBSIZE_MIN),
                      static_cast<unsigned long>(DSBSIZE_MAX));
        return {DSERR_INVALIDPARAM, text};
    }
    if (format.tag != WAVE_FORMAT_PCM) return {DSERR_BADFORMAT, "not PCM"};
    if (format.channels == 0) return {DSERR_BADFORMAT, "no channels"};
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
        std::snprintf(text, sizeof text, "%u bits per sample; PCM takes 8 or 16", format.bitsPerSample);
        return {DSERR_BADFORMAT, text};
    }
    unsigned alignment = format.channels * format.bitsPerSample / 8u;
    if (format.blockAlign != alignment) {
        std::snprintf(text, sizeof text, "block alignment %u; %u channel(s) of %u bits need %u", format.blockAlign,
                      format.channels, format.bitsPerSample, alignment);
        return {DSERR_INVALIDPARAM, text};
    }
    if (format.samplesPerSecond < DSBFREQUENCY_MIN || format.samplesPerSecond > DSBFREQUENCY_MAX) {
        std::snprintf(text, sizeof text, "%lu samples a second; the device takes %lu to %lu",
                      static_cast<unsigned long>(format.samplesPerSecond),
                      static_cast<unsigned long>(DSBFREQUENCY_MIN), static_cast<unsigned long>(DSBFREQUENCY_MAX));
        return {DSERR_BADFORMAT, text};
    }
    if (format.averageBytesPerSecond != format.samplesPerSecond * format.blockAlign) {
        std::snprintf(text, sizeof text, "%lu bytes a second; %lu samples of %u bytes need %lu",
                      static_cast<unsigned long>(format.averageBytesPerSecond),
                      static_cast<unsigned long>(format.samplesPerSecond), format.blockAlign,
                      static_cast<unsigned long>(format.samplesPerSecond * format.blockAlign));
        return {DSERR_INVALIDPARAM, text};
    }
    return {DS_OK, ""};
}

}  // namespace

std::string DeviceRefusal(const WaveFormat& format, DWORD bytes) { return Check(format, bytes).text; }

HRESULT DeviceRefusalCode(const WaveFormat& format, DWORD bytes) { return Check(format, bytes).code; }
