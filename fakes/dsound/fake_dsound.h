// Control side of the DSOUND.dll fake used by tests and the demo (loaded in
// place of Wine's through WINEDLLOVERRIDES=dsound=n). It records every call,
// keeps each sound buffer's bytes and playback state, plays only when the
// test advances its clock, and can be told to fail any call.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <stdint.h>

// A call that a test's rule answers does nothing else; its out-parameters
// are left as a careless caller would misread them: DirectSoundCreate leaves
// 0xDEADBEEF as the device, GetStatus leaves the playing bit set, and
// CreateSoundBuffer and Lock leave null.

// One call made on the fake, in the order the calls arrived.
struct FakeDSoundCall {
    char method[32];      // "DirectSoundCreate", "SetCooperativeLevel", "Play", ...
    int object;           // 0 for the device, n for the n-th buffer created (from 1)
    HWND window;          // SetCooperativeLevel: the window handed over
    DWORD args[6];        // the call's other arguments, as listed below
    WAVEFORMATEX format;  // CreateSoundBuffer: the format record as handed over
    int created;          // CreateSoundBuffer: number of the buffer made, 0 for none
    HRESULT result;       // what the fake answered (Release/AddRef: references left)
    uint32_t sequence;    // place among all calls the test program recorded; 0 outside one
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

// What a test can see of one buffer, alive or released.
struct FakeDSoundBufferState {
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

// Any object: FakeDSound_SetObjectResult's object for rules on every object.
const int FakeAnyObject = -1;

typedef int(WINAPI* FakeDSoundCallCountProc)();
typedef const FakeDSoundCall*(WINAPI* FakeDSoundCallAtProc)(int index);
// Answer `method` with `result` for the next `times` calls (0: for ever).
// FALSE, and no rule, for a method the fake does not answer by rule.
typedef BOOL(WINAPI* FakeDSoundSetResultProc)(const char* method, int times, HRESULT result);
// The same, only for calls on `object` (0 the device, n the n-th buffer).
typedef BOOL(WINAPI* FakeDSoundSetObjectResultProc)(const char* method, int object, int times, HRESULT result);
// References still held on the device (0 once it is fully released or was
// never created).
typedef int(WINAPI* FakeDSoundDeviceReferencesProc)();
// Buffers made so far, and those not yet released for the last time.
typedef int(WINAPI* FakeDSoundBufferCountProc)();
typedef int(WINAPI* FakeDSoundLiveBuffersProc)();
// State of the n-th buffer (from 1); FALSE when there is no such buffer.
typedef BOOL(WINAPI* FakeDSoundBufferStateProc)(int buffer, FakeDSoundBufferState* state);
// Copies up to `size` bytes of the n-th buffer's sound; returns the count.
typedef DWORD(WINAPI* FakeDSoundReadBufferProc)(int buffer, void* bytes, DWORD size);
// Lets playback run for this many milliseconds on every playing buffer.
typedef void(WINAPI* FakeDSoundAdvanceProc)(DWORD milliseconds);
