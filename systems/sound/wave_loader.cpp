// Reads one slot's PCM WAV file into a fresh static buffer of the sound
// device, copying the samples from the file layer's own read buffer straight
// into the locked device buffer. The file is the aircraft's and may be
// anything: every path out of a load closes an opened file once, and a load
// that fails leaves the slot with no buffer.
#include "sound_player.h"
#include "wave_file_limits.h"

#include <mmsystem.h>

#include <cstddef>
#include <cstring>

// The device reads these two records.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX");
static_assert(offsetof(WAVEFORMATEX, wFormatTag) == 0, "wFormatTag");
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2, "nChannels");
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4, "nSamplesPerSec");
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8, "nAvgBytesPerSec");
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12, "nBlockAlign");
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14, "wBitsPerSample");
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16, "cbSize");
static_assert(sizeof(DSBUFFERDESC1) == 20, "DSBUFFERDESC1");
static_assert(offsetof(DSBUFFERDESC1, dwSize) == 0, "dwSize");
static_assert(offsetof(DSBUFFERDESC1, dwFlags) == 4, "dwFlags");
static_assert(offsetof(DSBUFFERDESC1, dwBufferBytes) == 8, "dwBufferBytes");
static_assert(offsetof(DSBUFFERDESC1, dwReserved) == 12, "dwReserved");
static_assert(offsetof(DSBUFFERDESC1, lpwfxFormat) == 16, "lpwfxFormat");

static const FOURCC RiffChunkId = mmioFOURCC('R', 'I', 'F', 'F');
static const FOURCC WaveFormType = mmioFOURCC('W', 'A', 'V', 'E');
static const FOURCC FormatChunkId = mmioFOURCC('f', 'm', 't', ' ');
static const FOURCC DataChunkId = mmioFOURCC('d', 'a', 't', 'a');

// Bytes of the format chunk that the loader reads; the rest is ignored.
static const DWORD PcmFormatBytes = WaveFormatBytes;
static_assert(WaveFormatBytes == offsetof(WAVEFORMATEX, cbSize), "the format record up to its extra size");

// A static buffer whose volume can be set.
static const DWORD SoundBufferFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;

void ReleaseSoundSlot(SoundSlot* slot) {
    if (!slot->buffer) return;
    slot->buffer->Release();
    slot->buffer = nullptr;
}

// The chunk header at the file position. The record starts zeroed: the file
// layer accepts a header cut short after its size and then leaves the rest
// of the record as it was.
static bool ReadChunkHeader(HMMIO file, MMCKINFO* chunk) {
    std::memset(chunk, 0, sizeof *chunk);
    return mmioDescend(file, chunk, nullptr, 0) == MMSYSERR_NOERROR;
}

// Chunk headers a search reads before it gives up (wave_file_limits.h).
// Without a bound a small file of empty 8-byte chunks costs 130,000 header
// reads per MB at every load attempt, and a slot whose file fails is loaded
// again at every play request, on the panel's own thread.
static const int MaxChunksSearched = WaveChunksSearched;

// Steps from the file position over whole chunks, each by its declared size
// rounded up to even, to the first chunk with `id` among the next
// MaxChunksSearched, and leaves the position at its data. The walk is the
// loader's own: the file layer's chunk search adds sizes in 32 bits, so a
// size close to 4 GiB takes it back to a chunk it has read already, and it
// never ends. Here every step moves forward and a chunk that reaches beyond
// the file layer's positions (2 GiB) ends the search.
static bool FindChunk(HMMIO file, FOURCC id, MMCKINFO* chunk) {
    for (int searched = 0; searched < MaxChunksSearched; ++searched) {
        if (!ReadChunkHeader(file, chunk)) return false;
        if (chunk->ckid == id) return true;
        unsigned long long next =
            static_cast<unsigned long long>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
        if (next > WaveFarthestOffset) return false;
        if (mmioSeek(file, static_cast<LONG>(next), SEEK_SET) == -1) return false;
    }
    return false;
}

// True when the file holds the whole data of `chunk`, and the position is
// then back at that data. The device would otherwise be asked for a buffer
// of whatever size the chunk declares, up to 256 MB in a 32-bit process,
// before the copy finds the file too short.
static bool FileHoldsChunk(HMMIO file, const MMCKINFO& chunk) {
    LONG end = mmioSeek(file, 0, SEEK_END);
    if (end < 0 || static_cast<DWORD>(end) < chunk.dwDataOffset) return false;
    if (chunk.cksize > static_cast<DWORD>(end) - chunk.dwDataOffset) return false;
    return mmioSeek(file, static_cast<LONG>(chunk.dwDataOffset), SEEK_SET) != -1;
}

static bool ReadPcmFormat(HMMIO file, WAVEFORMATEX* format) {
    MMCKINFO chunk;
    if (!FindChunk(file, FormatChunkId, &chunk)) return false;
    if (chunk.cksize < PcmFormatBytes) return false;
    if (mmioRead(file, reinterpret_cast<HPSTR>(format), PcmFormatBytes) != static_cast<LONG>(PcmFormatBytes))
        return false;
    format->cbSize = 0;
    return format->wFormatTag == WAVE_FORMAT_PCM;
}

// Copies `length` bytes from the file position into `target`, refilling the
// file layer's read buffer as it runs dry, and hands the new read position
// back to the file layer. False when the file ends first.
static bool CopySamples(HMMIO file, BYTE* target, DWORD length) {
    MMIOINFO info;
    if (mmioGetInfo(file, &info, 0) != MMSYSERR_NOERROR) return false;
    DWORD done = 0;
    while (done < length) {
        if (info.pchNext >= info.pchEndRead) {
            if (mmioAdvance(file, &info, MMIO_READ) != MMSYSERR_NOERROR) return false;
            if (info.pchNext >= info.pchEndRead) return false;  // end of file
        }
        DWORD ready = static_cast<DWORD>(info.pchEndRead - info.pchNext);
        DWORD run = length - done < ready ? length - done : ready;
        std::memcpy(target + done, info.pchNext, run);
        info.pchNext += run;
        done += run;
    }
    return mmioSetInfo(file, &info, 0) == MMSYSERR_NOERROR;
}

// Everything between opening and closing the file. On success the slot's
// buffer is still locked at `locked` for `copied` bytes; on a failure after
// the buffer was made, the caller releases it.
static bool ReadIntoSlot(HMMIO file, SoundSlot* slot, LPVOID* locked, DWORD* copied) {
    MMCKINFO riff;
    if (!ReadChunkHeader(file, &riff)) return false;
    if (riff.ckid != RiffChunkId || riff.fccType != WaveFormType) return false;

    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof format);
    if (!ReadPcmFormat(file, &format)) return false;

    // Back to just after the form type: the data chunk may come before the
    // format chunk.
    if (mmioSeek(file, 0, SEEK_SET) == -1) return false;
    if (!ReadChunkHeader(file, &riff)) return false;
    MMCKINFO data;
    if (!FindChunk(file, DataChunkId, &data)) return false;
    if (!FileHoldsChunk(file, data)) return false;

    DSBUFFERDESC1 description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    description.dwFlags = SoundBufferFlags;
    description.dwBufferBytes = data.cksize;
    description.dwReserved = 0;
    description.lpwfxFormat = &format;
    if (SoundDevice->CreateSoundBuffer(reinterpret_cast<LPCDSBUFFERDESC>(&description), &slot->buffer, nullptr) !=
        DS_OK) {
        slot->buffer = nullptr;  // whatever a refusing device left there
        return false;
    }

    LPVOID first = nullptr;
    DWORD firstLength = 0;
    if (slot->buffer->Lock(0, data.cksize, &first, &firstLength, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) != DS_OK)
        return false;
    if (!first) return false;  // nothing to copy into
    *locked = first;
    DWORD length = firstLength < data.cksize ? firstLength : data.cksize;
    if (!CopySamples(file, static_cast<BYTE*>(first), length)) return false;
    *copied = length;
    return true;
}

bool LoadSoundSlot(SoundSlot* slot) {
    if (!SoundDevice) {
        slot->buffer = nullptr;
        return false;
    }
    ReleaseSoundSlot(slot);
    HMMIO file = mmioOpenA(const_cast<LPSTR>(slot->wavePath), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!file) return false;

    LPVOID locked = nullptr;
    DWORD copied = 0;
    bool read = ReadIntoSlot(file, slot, &locked, &copied);
    bool closed = mmioClose(file, 0) == MMSYSERR_NOERROR;
    // A locked buffer that is given up is released without an Unlock.
    if (read && closed && slot->buffer->Unlock(locked, copied, nullptr, 0) == DS_OK) return true;
    ReleaseSoundSlot(slot);
    return false;
}
