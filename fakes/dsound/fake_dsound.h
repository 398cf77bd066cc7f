// Control side of the DSOUND.dll fake used by tests and the demo (loaded in
// place of Wine's through WINEDLLOVERRIDES=dsound=n). It records every call,
// keeps each sound buffer's bytes and playback state, plays only when the
// test advances its clock, and can be told to fail any call.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <stdint.h>

#include "sound_device.h"

// The calls and buffers are those of the project's DirectSound device
// (sound_model/sound_device.h), which describes each call's record and what
// a call answered by a test's rule leaves behind.
typedef SoundDeviceCall FakeDSoundCall;
typedef SoundBufferState FakeDSoundBufferState;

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
