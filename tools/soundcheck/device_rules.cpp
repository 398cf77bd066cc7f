// The rules are DirectSound's documented limits for a secondary buffer;
// where the documents leave room, the stricter reading is taken, so that a
// file this tool passes is one a device takes:
//   - buffer bytes below DSBSIZE_MIN (4) or above DSBSIZE_MAX (0x0FFFFFFF):
//     DSERR_INVALIDPARAM (an empty "data" chunk gives 0 bytes);
//   - a format tag other than PCM: DSERR_BADFORMAT (the module never hands
//     one over; listed so the rules stand on their own);
//   - no channels, or bits per sample other than 8 or 16 for PCM:
//     DSERR_BADFORMAT (DirectSound's secondary buffers mix only these);
//   - block alignment other than channels x bits / 8: DSERR_INVALIDPARAM
//     (the device steps through the buffer by it);
//   - samples per second outside DSBFREQUENCY_MIN to DSBFREQUENCY_MAX:
//     DSERR_BADFORMAT, the range a buffer's frequency may be set to.
// The first rule broken, in this order, is the one reported. The average
// bytes per second are not checked: the device plays by rate and block
// alignment, and refusing a file for that field alone could call a sound
// silent that plays.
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
    return {DS_OK, ""};
}

}  // namespace

std::string DeviceRefusal(const WaveFormat& format, DWORD bytes) { return Check(format, bytes).text; }

HRESULT DeviceRefusalCode(const WaveFormat& format, DWORD bytes) { return Check(format, bytes).code; }
