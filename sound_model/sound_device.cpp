/*
 * Models a DirectSound device and its secondary buffers in process memory. Create hands out one
 * shared Device, whose CreateSoundBuffer checks the description with CheckBufferDescription and
 * appends a Buffer to a list that never shrinks, so buffer numbers stay valid after release. Each
 * recorded method brackets its work with Start and Finish, giving the observer a Began, a chance
 * to answer through Forced, and an Ended with the result. The settings below are read at each call
 * or at buffer creation, and the inspection functions and AdvancePlayback read and drive the same
 * buffer list.
 */
#include "sound_device.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "device_rules.h"

namespace sound_device {

namespace {

// Shared by every device and buffer call; each buffer takes the sink when it is made, so changing
// the sink affects only buffers made later.
SoundDeviceObserver* observer;
bool keepReleasedBytes = true;
SampleSink* sampleSink;

// The whole record is zeroed first, so args, window, format, created and sequence read 0 unless a
// method fills them, and the name is cut to fit 32 bytes. Began sees only the method and object,
// since arguments are written into the returned copy afterwards.
SoundDeviceCall Start(const char* method, int object) {
    SoundDeviceCall call;
    std::memset(&call, 0, sizeof call);
    std::snprintf(call.method, sizeof call.method, "%s", method);
    call.object = object;
    if (observer) observer->Began(&call);
    return call;
}

// True only when an observer is set and chooses to answer; the caller then finishes with whatever
// the observer put in call.result.
bool Forced(SoundDeviceCall& call) { return observer && observer->Answers(&call); }

// Every recorded exit passes through here, so Ended always sees the final result.
HRESULT Finish(SoundDeviceCall& call, HRESULT result) {
    call.result = result;
    if (observer) observer->Ended(call);
    return result;
}

// The area behind each self-held buffer starts filled with this byte; Overrun reports any guard
// byte that differs.
const DWORD GuardBytes = 64;
const BYTE GuardFill = 0xA5;

struct Buffer;
std::vector<Buffer*> buffers;  // every buffer made, by number - 1; never freed

struct Buffer : IDirectSoundBuffer {
    int number = 0;
    LONG references = 1;
    DWORD flags = 0;
    DWORD size = 0;
    DWORD bytesPerSecond = 0;
    std::vector<BYTE> bytes;  // size bytes, then the guard area; empty with a sink
    SampleSink* sink = nullptr;
    BYTE* room = nullptr;     // the sink's room while locked
    bool playing = false;
    bool looping = false;
    DWORD position = 0;
    LONG volume = 0;
    bool locked = false;
    DWORD plays = 0;
    bool overrun = false;  // found when the bytes were given back

    // Scans the guard area while the bytes are held; once they are given back, or for a sink
    // buffer, it answers the flag saved at release, which for a sink buffer is always false.
    bool Overrun() const {
        if (overrun || sink) return overrun;
        for (DWORD i = size; i < bytes.size(); ++i)
            if (bytes[i] != GuardFill) return true;
        return false;
    }

    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override {
        SoundDeviceCall call = Start("AddRef", number);
        Finish(call, ++references);
        return references;
    }
    // Only the release that brings the count to exactly 0 stops, unlocks and returns sink room; a
    // further Release takes it below 0 and does nothing else. The guard check must be saved before
    // the bytes are freed, since Overrun cannot see them afterwards.
    STDMETHOD_(ULONG, Release)() override {
        SoundDeviceCall call = Start("Release", number);
        --references;
        if (references == 0) {
            playing = false;
            locked = false;
            GiveRoomBack();
            if (!keepReleasedBytes) {
                overrun = Overrun();
                std::vector<BYTE>().swap(bytes);
            }
        }
        Finish(call, references);
        return references;
    }
    STDMETHOD(GetCaps)(LPDSBCAPS) override { return DSERR_UNSUPPORTED; }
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
    // A null status is refused before the observer is asked, so no observer can answer that case.
    STDMETHOD(GetStatus)(LPDWORD status) override {
        SoundDeviceCall call = Start("GetStatus", number);
        call.args[1] = status != nullptr;
        if (!status) return Finish(call, DSERR_INVALIDPARAM);
        if (Forced(call)) {
            // A refused query still leaves a playing bit behind: only the
            // result may decide.
            *status = DSBSTATUS_PLAYING;
            call.args[0] = *status;
            return Finish(call, call.result);
        }
        *status = playing ? DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0) : 0;
        call.args[0] = *status;
        return Finish(call, DS_OK);
    }
    STDMETHOD(Initialize)(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    // Out-parameters are cleared before anything can refuse, so a refused Lock leaves null
    // pointers and zero lengths. The region wraps: with size 1000, offset 800 and length 400, the
    // first part is 200 bytes from 800 and the second the first 200 bytes, which needs a second
    // pointer. A second Lock before Unlock is refused.
    STDMETHOD(Lock)(DWORD offset, DWORD length, LPVOID* first, LPDWORD firstLength, LPVOID* second,
                    LPDWORD secondLength, DWORD lockFlags) override {
        SoundDeviceCall call = Start("Lock", number);
        call.args[0] = offset;
        call.args[1] = length;
        call.args[2] = second != nullptr || secondLength != nullptr;
        call.args[3] = lockFlags;
        if (first) *first = nullptr;
        if (firstLength) *firstLength = 0;
        if (second) *second = nullptr;
        if (secondLength) *secondLength = 0;
        if (Forced(call)) return Finish(call, call.result);
        if (!first || !firstLength || locked || (!sink && bytes.empty()))
            return Finish(call, DSERR_INVALIDPARAM);
        if (lockFlags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            length = size;
        }
        if (offset >= size || length == 0 || length > size) return Finish(call, DSERR_INVALIDPARAM);
        DWORD firstPart = length <= size - offset ? length : size - offset;
        if (firstPart < length && !second) return Finish(call, DSERR_INVALIDPARAM);
        // A sink buffer asks for fresh room of the full size at each Lock, so offsets map into it
        // as into held bytes.
        if (sink && !(room = sink->Open(size))) return Finish(call, DSERR_OUTOFMEMORY);
        BYTE* start = sink ? room : bytes.data();
        *first = start + offset;
        *firstLength = firstPart;
        if (firstPart < length) {
            *second = start;
            if (secondLength) *secondLength = length - firstPart;
        }
        locked = true;
        call.args[4] = firstPart;
        return Finish(call, DS_OK);
    }
    // Playing again keeps the position and replaces the looping flag; plays counts only successful
    // calls.
    STDMETHOD(Play)(DWORD reserved, DWORD priority, DWORD playFlags) override {
        SoundDeviceCall call = Start("Play", number);
        call.args[0] = reserved;
        call.args[1] = priority;
        call.args[2] = playFlags;
        if (Forced(call)) return Finish(call, call.result);
        if (reserved != 0 || priority != 0) return Finish(call, DSERR_INVALIDPARAM);
        playing = true;
        looping = (playFlags & DSBPLAY_LOOPING) != 0;
        ++plays;
        return Finish(call, DS_OK);
    }
    // Example: in a 1000-byte buffer, position 2500 becomes 500.
    STDMETHOD(SetCurrentPosition)(DWORD newPosition) override {
        SoundDeviceCall call = Start("SetCurrentPosition", number);
        call.args[0] = newPosition;
        if (Forced(call)) return Finish(call, call.result);
        // A position past the end counts on around the buffer.
        position = newPosition % size;
        return Finish(call, DS_OK);
    }
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
    // The control flag is checked before the range, so a buffer made without DSBCAPS_CTRLVOLUME
    // answers DSERR_CONTROLUNAVAIL even for an out-of-range volume.
    STDMETHOD(SetVolume)(LONG newVolume) override {
        SoundDeviceCall call = Start("SetVolume", number);
        call.args[0] = static_cast<DWORD>(newVolume);
        if (Forced(call)) return Finish(call, call.result);
        if (!(flags & DSBCAPS_CTRLVOLUME)) return Finish(call, DSERR_CONTROLUNAVAIL);
        if (newVolume > DSBVOLUME_MAX || newVolume < DSBVOLUME_MIN) return Finish(call, DSERR_INVALIDPARAM);
        volume = newVolume;
        return Finish(call, DS_OK);
    }
    STDMETHOD(SetPan)(LONG) override { return DSERR_CONTROLUNAVAIL; }
    STDMETHOD(SetFrequency)(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    STDMETHOD(Stop)() override {
        SoundDeviceCall call = Start("Stop", number);
        if (Forced(call)) return Finish(call, call.result);
        playing = false;
        return Finish(call, DS_OK);
    }
    // The first pointer becomes an offset into the current storage; a pointer outside it, or no
    // storage, records 0xFFFFFFFF and is refused. The first length must fit between that offset
    // and the end; the second pointer and length are only recorded.
    STDMETHOD(Unlock)(LPVOID first, DWORD firstLength, LPVOID second, DWORD secondLength) override {
        SoundDeviceCall call = Start("Unlock", number);
        BYTE* start = sink ? room : bytes.data();
        BYTE* at = static_cast<BYTE*>(first);
        call.args[0] = start && at >= start && at < start + size ? static_cast<DWORD>(at - start) : 0xFFFFFFFF;
        call.args[1] = firstLength;
        call.args[2] = second != nullptr;
        call.args[3] = secondLength;
        if (Forced(call)) return Finish(call, call.result);
        if (!locked || call.args[0] == 0xFFFFFFFF || firstLength > size - call.args[0])
            return Finish(call, DSERR_INVALIDPARAM);
        locked = false;
        GiveRoomBack();
        return Finish(call, DS_OK);
    }
    // Clearing room means a later Release or Unlock never closes the same room twice.
    void GiveRoomBack() {
        if (room) sink->Close(room);
        room = nullptr;
    }
    STDMETHOD(Restore)() override { return DS_OK; }
};

// Arguments are recorded before any check, so the observer sees refused calls too.
// CheckBufferDescription runs before the format is read, which guarantees a format record and a
// nonzero nBlockAlign for the division below.
HRESULT CreateBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER result, IUnknown* outer) {
    SoundDeviceCall call = Start("CreateSoundBuffer", 0);
    if (description) {
        call.args[0] = description->dwSize;
        call.args[1] = description->dwFlags;
        call.args[2] = description->dwBufferBytes;
        call.args[3] = description->dwReserved;
        call.args[4] = description->lpwfxFormat != nullptr;
        if (description->lpwfxFormat) call.format = *description->lpwfxFormat;
    }
    call.args[5] = outer != nullptr;
    if (!description || !result) return Finish(call, DSERR_INVALIDPARAM);
    // A description of a size no device knows is refused before anything
    // is written.
    if (description->dwSize != sizeof(DSBUFFERDESC1) && description->dwSize != sizeof(DSBUFFERDESC))
        return Finish(call, DSERR_INVALIDPARAM);
    *result = nullptr;
    // The result pointer is already null here, so an answered call leaves null.
    if (Forced(call)) return Finish(call, call.result);
    if (outer) return Finish(call, DSERR_NOAGGREGATION);
    HRESULT checked = CheckBufferDescription(description->dwBufferBytes, description->lpwfxFormat).result;
    if (checked != DS_OK) return Finish(call, checked);

    Buffer* buffer = new Buffer();
    buffer->number = static_cast<int>(buffers.size()) + 1;
    buffer->flags = description->dwFlags;
    DWORD align = description->lpwfxFormat->nBlockAlign;
    // Rounds up to whole blocks: 1001 bytes at a block alignment of 4 gives (1001 + 3) / 4 * 4 =
    // 1004.
    buffer->size = (description->dwBufferBytes + align - 1) / align * align;
    buffer->bytesPerSecond = description->lpwfxFormat->nAvgBytesPerSec;
    buffer->sink = sampleSink;
    if (!buffer->sink) {
        buffer->bytes.assign(buffer->size + GuardBytes, GuardFill);
        std::memset(buffer->bytes.data(), 0, buffer->size);
    }
    buffers.push_back(buffer);
    call.created = buffer->number;
    *result = buffer;
    return Finish(call, DS_OK);
}

struct Device : IDirectSound {
    LONG references = 1;

    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override {
        SoundDeviceCall call = Start("AddRef", 0);
        Finish(call, ++references);
        return references;
    }
    // The count may reach 0 or below; Create then deletes this object and makes a new one.
    STDMETHOD_(ULONG, Release)() override {
        SoundDeviceCall call = Start("Release", 0);
        Finish(call, --references);
        return references;
    }
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer, IUnknown* outer) override {
        return CreateBuffer(description, buffer, outer);
    }
    STDMETHOD(GetCaps)(LPDSCAPS) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override { return DSERR_UNSUPPORTED; }
    // Any level from DSSCL_NORMAL through DSSCL_WRITEPRIMARY is taken; the window is only
    // recorded.
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD level) override {
        SoundDeviceCall call = Start("SetCooperativeLevel", 0);
        call.window = window;
        call.args[0] = level;
        if (Forced(call)) return Finish(call, call.result);
        return Finish(call, level >= DSSCL_NORMAL && level <= DSSCL_WRITEPRIMARY ? DS_OK : DSERR_INVALIDPARAM);
    }
    STDMETHOD(Compact)() override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetSpeakerConfig)(LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(SetSpeakerConfig)(DWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(Initialize)(LPCGUID) override { return DSERR_UNSUPPORTED; }
};

Device* device;

}  // namespace

void Observe(SoundDeviceObserver* watcher) { observer = watcher; }
void KeepReleasedBytes(bool keep) { keepReleasedBytes = keep; }
void SendSamplesTo(SampleSink* sink) { sampleSink = sink; }

// A device with references left gets one more and is handed out again; otherwise a new one starts
// at 1 reference.
HRESULT WINAPI Create(LPCGUID guid, LPDIRECTSOUND* result, LPUNKNOWN outer) {
    SoundDeviceCall call = Start("DirectSoundCreate", 0);
    call.args[0] = guid != nullptr;
    call.args[1] = outer != nullptr;
    if (!result) return Finish(call, DSERR_INVALIDPARAM);
    // A refusing device leaves something behind, so that only the result
    // tells the caller whether it has a device.
    *result = reinterpret_cast<LPDIRECTSOUND>(static_cast<uintptr_t>(0xDEADBEEF));
    if (Forced(call)) return Finish(call, call.result);
    if (outer) return Finish(call, DSERR_NOAGGREGATION);
    if (!device || device->references <= 0) {
        delete device;
        device = new Device();
    } else {
        ++device->references;
    }
    *result = device;
    return Finish(call, DS_OK);
}

int DeviceReferences() { return device ? device->references : 0; }
int BufferCount() { return static_cast<int>(buffers.size()); }

// Over-released buffers, below 0, count as released.
int LiveBuffers() {
    int live = 0;
    for (Buffer* buffer : buffers) live += buffer->references > 0;
    return live;
}

bool BufferState(int number, SoundBufferState* state) {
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

// Copies at most the buffer's size, never the guard area; a sink buffer, or one whose bytes were
// given back, yields 0.
DWORD ReadBuffer(int number, void* bytes, DWORD size) {
    if (number < 1 || number > BufferCount() || !bytes) return 0;
    const Buffer& buffer = *buffers[number - 1];
    DWORD held = buffer.bytes.empty() ? 0 : buffer.size;
    DWORD count = size < held ? size : held;
    std::memcpy(bytes, buffer.bytes.data(), count);
    return count;
}

// Each playing buffer with references moves bytesPerSecond * milliseconds / 1000 bytes, worked in
// 64 bits. Example: 176400 bytes a second for 10 ms moves 1764 bytes; from 999 in a 1000-byte
// looping buffer that lands at 2763 % 1000 = 763, while a one-shot stops at 0.
void AdvancePlayback(DWORD milliseconds) {
    for (Buffer* buffer : buffers) {
        if (!buffer->playing || buffer->references <= 0) continue;
        unsigned long long ahead = static_cast<unsigned long long>(buffer->bytesPerSecond) * milliseconds / 1000;
        unsigned long long reached = buffer->position + ahead;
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

}  // namespace sound_device
