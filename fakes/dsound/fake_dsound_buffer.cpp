// Sound buffers of the DSOUND.dll fake. Each buffer keeps its bytes, with a
// guard area behind them that shows writes past the end, and a playback state
// that moves only when the test advances the clock:
// - only DS_OK is success; a call answered by a test's rule does nothing else;
// - Play on a playing buffer keeps its position and takes the new looping flag;
// - a one-shot that reaches its end stops and goes back to its start;
// - Stop keeps the position until SetCurrentPosition moves it; a position
//   past the end wraps around;
// - volumes outside -10000 to 0 are refused with DSERR_INVALIDPARAM;
// - a buffer holds whole blocks of its format: its size is rounded up, as a
//   device does, so Lock may hand back more bytes than were asked for.
#include "buffer_rules.h"
#include "fake_dsound_state.h"

#include <cstring>

namespace fake_dsound {

namespace {

// The guard area follows the sound bytes of every buffer, is filled with GuardFill at creation and
// is never handed out by Lock, so any byte that changes there was written past the buffer's end.
const DWORD GuardBytes = 64;
const BYTE GuardFill = 0xA5;

struct Buffer;
std::vector<Buffer*> buffers;  // every buffer made, by number - 1; never freed

// A fake secondary buffer whose fields are what BufferState reports. It starts with one reference,
// held by the pointer that CreateFakeBuffer hands out, and tests reach it through its number,
// which is its index in buffers plus one.
struct Buffer : IDirectSoundBuffer {
    int number = 0;
    LONG references = 1;
    DWORD flags = 0;
    DWORD size = 0;
    DWORD bytesPerSecond = 0;
    std::vector<BYTE> bytes;  // size bytes, then the guard area
    bool playing = false;
    bool looping = false;
    DWORD position = 0;
    LONG volume = 0;
    bool locked = false;
    DWORD plays = 0;

    // Scans only the guard bytes, from size to the vector's end; one byte that differs from
    // GuardFill counts as an overrun.
    bool Overrun() const {
        for (DWORD i = size; i < bytes.size(); ++i)
            if (bytes[i] != GuardFill) return true;
        return false;
    }

    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override {
        FakeDSoundCall& call = Record("AddRef", number);
        call.result = ++references;
        return references;
    }
    // Dropping the last reference stops playback and clears the lock, so AdvancePlayback and a
    // later BufferState see a silent, unlocked buffer; the object itself stays in buffers.
    STDMETHOD_(ULONG, Release)() override {
        FakeDSoundCall& call = Record("Release", number);
        call.result = --references;
        if (references == 0) {
            playing = false;
            locked = false;
        }
        return references;
    }
    STDMETHOD(GetCaps)(LPDSBCAPS) override { return DSERR_UNSUPPORTED; }
    // Play and write cursors are the same position, which moves only through SetCurrentPosition
    // and AdvancePlayback.
    STDMETHOD(GetCurrentPosition)(LPDWORD play, LPDWORD write) override {
        if (play) *play = position;
        if (write) *write = position;
        return DS_OK;
    }
    STDMETHOD(GetFormat)(LPWAVEFORMATEX, DWORD, LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetVolume)(LPLONG out) override {
        if (out) *out = volume;
        return DS_OK;
    }
    STDMETHOD(GetPan)(LPLONG) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetFrequency)(LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetStatus)(LPDWORD status) override {
        FakeDSoundCall& call = Record("GetStatus", number);
        call.args[1] = status != nullptr;
        // A null status is refused before the rules are consulted, so no rule can change this
        // answer.
        if (!status) return Answer(call, DSERR_INVALIDPARAM);
        if (Forced(call)) {
            // A refused query still leaves a playing bit behind: only the
            // result may decide.
            *status = DSBSTATUS_PLAYING;
            call.args[0] = *status;
            return call.result;
        }
        *status = playing ? DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0) : 0;
        call.args[0] = *status;
        return Answer(call, DS_OK);
    }
    STDMETHOD(Initialize)(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    STDMETHOD(Lock)(DWORD offset, DWORD length, LPVOID* first, LPDWORD firstLength, LPVOID* second,
                    LPDWORD secondLength, DWORD lockFlags) override {
        FakeDSoundCall& call = Record("Lock", number);
        call.args[0] = offset;
        call.args[1] = length;
        call.args[2] = second != nullptr || secondLength != nullptr;
        call.args[3] = lockFlags;
        // The outputs are cleared before the rules are consulted, so a Lock answered by a rule,
        // even with DS_OK, hands back no pointers.
        if (first) *first = nullptr;
        if (firstLength) *firstLength = 0;
        if (second) *second = nullptr;
        if (secondLength) *secondLength = 0;
        if (Forced(call)) return call.result;
        if (!first || !firstLength || locked) return Answer(call, DSERR_INVALIDPARAM);
        // DSBLOCK_ENTIREBUFFER overrides both offset and length, so the whole buffer is locked
        // from 0 whatever values were passed.
        if (lockFlags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            length = size;
        }
        if (offset >= size || length == 0 || length > size) return Answer(call, DSERR_INVALIDPARAM);
        // The first part runs up to the end and the rest wraps to the start: for size 1000, offset
        // 800 and length 400 the first part is 200 bytes at 800 and the second is 200 bytes at 0,
        // which needs a second pointer.
        DWORD firstPart = length <= size - offset ? length : size - offset;
        if (firstPart < length && !second) return Answer(call, DSERR_INVALIDPARAM);
        *first = &bytes[offset];
        *firstLength = firstPart;
        if (firstPart < length) {
            *second = &bytes[0];
            if (secondLength) *secondLength = length - firstPart;
        }
        // Only one lock is held at a time; another Lock is refused until Unlock succeeds.
        locked = true;
        call.args[4] = firstPart;
        return Answer(call, DS_OK);
    }
    STDMETHOD(Play)(DWORD reserved, DWORD priority, DWORD playFlags) override {
        FakeDSoundCall& call = Record("Play", number);
        call.args[0] = reserved;
        call.args[1] = priority;
        call.args[2] = playFlags;
        if (Forced(call)) return call.result;
        // A nonzero reserved or priority is refused without touching playback, and a successful
        // Play leaves the position alone.
        if (reserved != 0 || priority != 0) return Answer(call, DSERR_INVALIDPARAM);
        playing = true;
        looping = (playFlags & DSBPLAY_LOOPING) != 0;
        ++plays;
        return Answer(call, DS_OK);
    }
    STDMETHOD(SetCurrentPosition)(DWORD newPosition) override {
        FakeDSoundCall& call = Record("SetCurrentPosition", number);
        call.args[0] = newPosition;
        if (Forced(call)) return call.result;
        // A position past the end counts on around the buffer.
        position = newPosition % size;
        return Answer(call, DS_OK);
    }
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
    STDMETHOD(SetVolume)(LONG newVolume) override {
        FakeDSoundCall& call = Record("SetVolume", number);
        call.args[0] = static_cast<DWORD>(newVolume);
        if (Forced(call)) return call.result;
        // The volume control must have been asked for at creation, and that is checked before the
        // range, so an out-of-range volume on a buffer without it gets DSERR_CONTROLUNAVAIL.
        if (!(flags & DSBCAPS_CTRLVOLUME)) return Answer(call, DSERR_CONTROLUNAVAIL);
        if (newVolume > DSBVOLUME_MAX || newVolume < DSBVOLUME_MIN) return Answer(call, DSERR_INVALIDPARAM);
        volume = newVolume;
        return Answer(call, DS_OK);
    }
    STDMETHOD(SetPan)(LONG) override { return DSERR_CONTROLUNAVAIL; }
    STDMETHOD(SetFrequency)(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    STDMETHOD(Stop)() override {
        FakeDSoundCall& call = Record("Stop", number);
        if (Forced(call)) return call.result;
        playing = false;
        return Answer(call, DS_OK);
    }
    STDMETHOD(Unlock)(LPVOID first, DWORD firstLength, LPVOID second, DWORD secondLength) override {
        FakeDSoundCall& call = Record("Unlock", number);
        BYTE* start = bytes.data();
        BYTE* at = static_cast<BYTE*>(first);
        // A pointer outside the sound bytes is recorded as 0xFFFFFFFF, which also makes the call
        // refused below.
        call.args[0] = at >= start && at < start + size ? static_cast<DWORD>(at - start) : 0xFFFFFFFF;
        call.args[1] = firstLength;
        call.args[2] = second != nullptr;
        call.args[3] = secondLength;
        if (Forced(call)) return call.result;
        // The first part must lie inside the buffer: with size 1000 and offset 800, a length above
        // 200 is refused.
        if (!locked || call.args[0] == 0xFFFFFFFF || firstLength > size - call.args[0])
            return Answer(call, DSERR_INVALIDPARAM);
        locked = false;
        return Answer(call, DS_OK);
    }
    STDMETHOD(Restore)() override { return DS_OK; }
};

}  // namespace

HRESULT CreateFakeBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER result, IUnknown* outer) {
    // The description is recorded before any check, so the record of a refused call still shows
    // what was asked, including a copy of the format.
    FakeDSoundCall& call = Record("CreateSoundBuffer", 0);
    if (description) {
        call.args[0] = description->dwSize;
        call.args[1] = description->dwFlags;
        call.args[2] = description->dwBufferBytes;
        call.args[3] = description->dwReserved;
        call.args[4] = description->lpwfxFormat != nullptr;
        if (description->lpwfxFormat) call.format = *description->lpwfxFormat;
    }
    call.args[5] = outer != nullptr;
    if (!description || !result) return Answer(call, DSERR_INVALIDPARAM);
    // A description of a size no device knows is refused before anything
    // is written.
    if (description->dwSize != sizeof(DSBUFFERDESC1) && description->dwSize != sizeof(DSBUFFERDESC))
        return Answer(call, DSERR_INVALIDPARAM);
    *result = nullptr;
    // A rule decides ahead of the aggregation and format checks, so a test can choose any result
    // for a creation; either way no buffer is made and the result pointer stays null.
    if (Forced(call)) return call.result;
    if (outer) return Answer(call, DSERR_NOAGGREGATION);
    HRESULT checked = CheckBufferDescription(description->dwBufferBytes, description->lpwfxFormat).result;
    if (checked != DS_OK) return Answer(call, checked);

    Buffer* buffer = new Buffer();
    buffer->number = static_cast<int>(buffers.size()) + 1;
    buffer->flags = description->dwFlags;
    DWORD align = description->lpwfxFormat->nBlockAlign;
    // The size is rounded up to whole blocks: 1001 bytes with a block of 4 give (1001 + 3) / 4 * 4
    // = 1004. CheckBufferDescription has already ruled out a zero block.
    buffer->size = (description->dwBufferBytes + align - 1) / align * align;
    buffer->bytesPerSecond = description->lpwfxFormat->nAvgBytesPerSec;
    // The guard area is filled first and the sound bytes are then zeroed, so every new buffer
    // starts as zeros.
    buffer->bytes.assign(buffer->size + GuardBytes, GuardFill);
    std::memset(buffer->bytes.data(), 0, buffer->size);
    buffers.push_back(buffer);
    call.created = buffer->number;
    *result = buffer;
    return Answer(call, DS_OK);
}

int BufferCount() { return static_cast<int>(buffers.size()); }

int LiveBuffers() {
    int live = 0;
    // A buffer counts as live while it holds a reference; the bool adds 0 or 1.
    for (Buffer* buffer : buffers) live += buffer->references > 0;
    return live;
}

bool BufferState(int number, FakeDSoundBufferState* state) {
    // Numbers start at 1 and run to BufferCount, and released buffers are still reported.
    if (number < 1 || number > BufferCount() || !state) return false;
    const Buffer& buffer = *buffers[number - 1];
    state->references = buffer.references;
    state->flags = buffer.flags;
    state->size = buffer.size;
    state->bytesPerSecond = buffer.bytesPerSecond;
    state->playing = buffer.playing;
    state->looping = buffer.looping;
    state->position = buffer.position;
    state->volume = buffer.volume;
    state->locked = buffer.locked;
    state->overrun = buffer.Overrun();
    state->plays = buffer.plays;
    return true;
}

DWORD ReadBuffer(int number, void* bytes, DWORD size) {
    if (number < 1 || number > BufferCount() || !bytes) return 0;
    const Buffer& buffer = *buffers[number - 1];
    // Copies at most the buffer's size, never the guard area.
    DWORD count = size < buffer.size ? size : buffer.size;
    std::memcpy(bytes, buffer.bytes.data(), count);
    return count;
}

void AdvancePlayback(DWORD milliseconds) {
    for (Buffer* buffer : buffers) {
        if (!buffer->playing || buffer->references <= 0) continue;
        // The product is taken in 64 bits so a long advance cannot overflow: 176400 bytes a second
        // for 250 ms is 44100 bytes ahead.
        unsigned long long ahead = static_cast<unsigned long long>(buffer->bytesPerSecond) * milliseconds / 1000;
        unsigned long long reached = buffer->position + ahead;
        // With size 1004, position 900 and 200 bytes ahead, a looping buffer lands at 96, while a
        // one-shot stops and goes back to 0.
        if (buffer->looping) {
            buffer->position = static_cast<DWORD>(reached % buffer->size);
        } else if (reached >= buffer->size) {
            buffer->playing = false;
            buffer->position = 0;
        } else {
            buffer->position = static_cast<DWORD>(reached);
        }
    }
}

}  // namespace fake_dsound
