// What a DirectSound device checks of a secondary buffer's size and format
// before it makes one: only what it needs to play it. Rates, sample widths
// beyond whole bytes, the average rate's agreement with the rest and the
// reserved field are not checked; a compressed format, which would need a
// converter, is not implemented. These are the answers Wine's own DirectSound
// gives (the DSOUND conformance test asks it and the fake the same
// questions), so the fake and soundcheck's stand-in take exactly what a
// device takes.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <dsound.h>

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

inline BufferCheck CheckBufferDescription(DWORD bytes, const WAVEFORMATEX* format) {
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX) return {DSERR_INVALIDPARAM, BufferSizeOutOfRange};
    if (!format) return {DSERR_INVALIDPARAM, BufferNoFormat};
    if (format->nChannels == 0) return {DSERR_INVALIDPARAM, BufferNoChannels};
    if (format->nSamplesPerSec == 0) return {DSERR_INVALIDPARAM, BufferNoRate};
    if (format->nBlockAlign == 0) return {DSERR_INVALIDPARAM, BufferNoBlockAlign};
    if (format->nAvgBytesPerSec == 0) return {DSERR_INVALIDPARAM, BufferNoAverageRate};
    if (format->wBitsPerSample == 0 || format->wBitsPerSample % 8 != 0 || format->wBitsPerSample > 32)
        return {DSERR_INVALIDPARAM, BufferSampleWidth};
    if (format->wFormatTag != WAVE_FORMAT_PCM && format->wFormatTag != WAVE_FORMAT_IEEE_FLOAT)
        return {E_NOTIMPL, BufferNotPlayable};
    return {DS_OK, BufferTaken};
}
