// One DirectSound device in the process, as this project's tools and tests
// know it: it keeps each buffer's bytes, with a guard area behind them that
// shows writes past the end, takes and refuses formats by the device's own
// rules (device_rules.h), and plays only when told to advance its clock:
// - only DS_OK is success;
// - Play on a playing buffer keeps its position and takes the new looping flag;
// - a one-shot that reaches its end stops and goes back to its start;
// - Stop keeps the position until SetCurrentPosition moves it; a position
//   past the end wraps around;
// - volumes outside -10000 to 0 are refused with DSERR_INVALIDPARAM;
// - a buffer holds whole blocks of its format: its size is rounded up, as a
//   device does, so Lock may hand back more bytes than were asked for.
// The DSOUND fake records its calls through an observer and lets tests
// choose results; soundcheck watches the same calls to see what became of
// each sound.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <dsound.h>

#include <stdint.h>

// One call made on the device or a buffer.
struct SoundDeviceCall {
    char method[32];      // "DirectSoundCreate", "SetCooperativeLevel", "Play", ...
    int object;           // 0 for the device, n for the n-th buffer created (from 1)
    HWND window;          // SetCooperativeLevel: the window handed over
    DWORD args[6];        // the call's other arguments, as listed below
    WAVEFORMATEX format;  // CreateSoundBuffer: the format record as handed over
    int created;          // CreateSoundBuffer: number of the buffer made, 0 for none
    HRESULT result;       // the answer (Release/AddRef: references left)
    uint32_t sequence;    // set by an observer that numbers calls; 0 otherwise
};

// args of each method:
//   DirectSoundCreate    [0] a device GUID was given, [1] an outer object was given
//   SetCooperativeLevel  [0] level (the window is in `window`)
//   CreateSoundBuffer    [0] description size, [1] flags, [2] buffer bytes, [3] reserved,
//                        [4] a format was given, [5] an outer object was given
//   Lock                 [0] offset, [1] bytes, [2] second region asked for, [3] flags,
//                        [4] length handed back
//   Unlock               [0] first pointer as an offset into the buffer (0xFFFFFFFF
//                        outside it), [1] its length, [2] second pointer given,
//                        [3] second length
//   Play                 [0] reserved, [1] priority, [2] flags
//   SetCurrentPosition   [0] position
//   GetStatus            [0] status word written, [1] a status word was given
//   SetVolume            [0] volume (a LONG)
//   AddRef, Release      none; `result` holds the references left

// What can be seen of one buffer, alive or released.
struct SoundBufferState {
    int references;       // 0 once released for the last time; below 0 on over-release
    DWORD flags;          // dwFlags of the description it was made from
    DWORD size;           // bytes it holds
    DWORD bytesPerSecond; // playback speed, from the format's average bytes per second
    BOOL playing;
    BOOL looping;
    DWORD position;       // play position, bytes from the start
    LONG volume;          // hundredths of a decibel, 0 full
    BOOL locked;          // between a successful Lock and Unlock
    BOOL overrun;         // bytes past the end of the buffer were written
    DWORD plays;          // successful Play calls
};

// Sees every call. A call that an observer answers does nothing else; its
// out-parameters are left as a careless caller would misread them:
// DirectSoundCreate leaves 0xDEADBEEF as the device, GetStatus leaves the
// playing bit set, and CreateSoundBuffer and Lock leave null. AddRef and
// Release answer with the count of references, which no observer changes.
class SoundDeviceObserver {
public:
    virtual ~SoundDeviceObserver() = default;
    virtual void Began(SoundDeviceCall* call) = 0;
    // True when the observer answers the call with call->result.
    virtual bool Answers(SoundDeviceCall* call) = 0;
    virtual void Ended(const SoundDeviceCall& call) = 0;
};

// Room for the bytes a caller writes into a locked buffer, for a device
// that need not keep them: a tool that only watches what a module does with
// its buffers has no use for the sounds, and must not hold them all.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // Writable room for `bytes` bytes, held until Close; null when there is none.
    virtual BYTE* Open(DWORD bytes) = 0;
    virtual void Close(BYTE* room) = 0;
};

namespace sound_device {

// The observer of every later call (null for none).
void Observe(SoundDeviceObserver* observer);
// Whether a buffer released for the last time keeps its bytes for
// ReadBuffer (the default) or gives them back.
void KeepReleasedBytes(bool keep);
// With a sink, buffers made from then on hold no bytes of their own: a Lock
// hands out room from the sink, which gets it back at the Unlock, and
// ReadBuffer finds nothing. Null (the default): every buffer holds its bytes.
void SendSamplesTo(SampleSink* sink);

HRESULT WINAPI Create(LPCGUID guid, LPDIRECTSOUND* device, LPUNKNOWN outer);
// References still held on the device (0 once it is fully released or was
// never created).
int DeviceReferences();
// Buffers made so far, and those not yet released for the last time.
int BufferCount();
int LiveBuffers();
// State of the n-th buffer (from 1); false when there is no such buffer.
bool BufferState(int number, SoundBufferState* state);
// Copies up to `size` bytes of the n-th buffer's sound; returns the count.
DWORD ReadBuffer(int number, void* bytes, DWORD size);
// Lets playback run for this many milliseconds on every playing buffer.
void AdvancePlayback(DWORD milliseconds);

}  // namespace sound_device
