// Control side of the DSOUND.dll fake used by tests and the demo (loaded in
// place of Wine's through WINEDLLOVERRIDES=dsound=n). It records every call
// and can be told to fail any of them.
#pragma once

#include <windows.h>

#include <stdint.h>

struct FakeDSoundCall {
    char method[32];  // "DirectSoundCreate", "SetCooperativeLevel", "Release", ...
    int object;       // 0 for the device, n for the n-th buffer created (from 1)
    HWND window;      // SetCooperativeLevel
    DWORD args[4];    // the call's other 32-bit arguments, in order
    HRESULT result;   // what the fake answered
};

typedef int(WINAPI* FakeDSoundCallCountProc)();
typedef const FakeDSoundCall*(WINAPI* FakeDSoundCallAtProc)(int index);
// Answer `method` with `result` for the next `times` calls (0: for ever).
typedef void(WINAPI* FakeDSoundSetResultProc)(const char* method, int times, HRESULT result);
// References still held on the device (0 once it is fully released or was
// never created).
typedef int(WINAPI* FakeDSoundDeviceReferencesProc)();
