/*
 * Applies the device's buffer rules to a size and a format record and reports the first rule
 * broken, with the HRESULT the device gives. The WaveFormat fields of a WAV file's format chunk
 * convert to and from that record. DeviceRefusal and DeviceRefusalCode both run the same check
 * through Check, so the text and the code always describe the same broken rule.
 */
#include "device_rules.h"

#include <cstdio>

// Rules are tested in the enum's order and the first failure returns, so a description with a bad
// size and no format reports only the size.
BufferCheck CheckBufferDescription(DWORD bytes, const WAVEFORMATEX* format) {
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX) return {DSERR_INVALIDPARAM, BufferSizeOutOfRange};
    if (!format) return {DSERR_INVALIDPARAM, BufferNoFormat};
    if (format->nChannels == 0) return {DSERR_INVALIDPARAM, BufferNoChannels};
    if (format->nSamplesPerSec == 0) return {DSERR_INVALIDPARAM, BufferNoRate};
    if (format->nBlockAlign == 0) return {DSERR_INVALIDPARAM, BufferNoBlockAlign};
    if (format->nAvgBytesPerSec == 0) return {DSERR_INVALIDPARAM, BufferNoAverageRate};
    // Example: 24 bits is taken, while 12 bits fails 12 % 8 and 40 fails the 32-bit limit.
    if (format->wBitsPerSample == 0 || format->wBitsPerSample % 8 != 0 || format->wBitsPerSample > 32)
        return {DSERR_INVALIDPARAM, BufferSampleWidth};
    // The tag is checked last and answers E_NOTIMPL rather than DSERR_INVALIDPARAM, so a
    // compressed format with sound fields is told apart from a malformed one.
    if (format->wFormatTag != WAVE_FORMAT_PCM && format->wFormatTag != WAVE_FORMAT_IEEE_FLOAT)
        return {E_NOTIMPL, BufferNotPlayable};
    return {DS_OK, BufferTaken};
}

// cbSize is always 0, so no extra format bytes ever reach the device.
WAVEFORMATEX FormatRecord(const WaveFormat& format) {
    WAVEFORMATEX record = {};
    record.wFormatTag = format.tag;
    record.nChannels = format.channels;
    record.nSamplesPerSec = format.samplesPerSecond;
    record.nAvgBytesPerSec = format.averageBytesPerSecond;
    record.nBlockAlign = format.blockAlign;
    record.wBitsPerSample = format.bitsPerSample;
    record.cbSize = 0;
    return record;
}

WaveFormat FormatFields(const WAVEFORMATEX& record) {
    WaveFormat format;
    format.tag = record.wFormatTag;
    format.channels = record.nChannels;
    format.samplesPerSecond = record.nSamplesPerSec;
    format.averageBytesPerSecond = record.nAvgBytesPerSec;
    format.blockAlign = record.nBlockAlign;
    format.bitsPerSample = record.wBitsPerSample;
    return format;
}

static BufferCheck Check(const WaveFormat& format, DWORD bytes) {
    WAVEFORMATEX record = FormatRecord(format);
    return CheckBufferDescription(bytes, &record);
}

std::string DeviceRefusal(const WaveFormat& format, DWORD bytes) {
    // The text stays empty for BufferTaken, which is how a caller reads acceptance.
    char text[160] = "";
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

HRESULT DeviceRefusalCode(const WaveFormat& format, DWORD bytes) { return Check(format, bytes).result; }
