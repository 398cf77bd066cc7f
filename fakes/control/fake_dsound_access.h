// Reaches the DSOUND.dll fake that the test program and the module share.
// The fake is loaded with the module and unloaded with it, so each load of
// the module starts with no device, no buffers and an empty record.
#pragma once

#include <string>
#include <vector>

#include "fake_dsound.h"

namespace fakes {

bool DSoundFakeLoaded();
std::vector<FakeDSoundCall> DSoundCalls();
std::vector<FakeDSoundCall> DSoundCalls(const std::string& method);
// Calls of `method` on one object (0 the device, n the n-th buffer).
std::vector<FakeDSoundCall> DSoundCalls(const std::string& method, int object);
// Answer `method` with `result` for the next `times` calls (0: for ever); a
// method the fake does not answer by rule stops the program, naming it.
void SetDSoundResult(const std::string& method, HRESULT result, int times = 0);
// The same, only for calls on one object.
void SetDSoundObjectResult(const std::string& method, int object, HRESULT result, int times = 0);
int DSoundDeviceReferences();
int DSoundBufferCount();  // buffers made so far
int DSoundLiveBuffers();  // buffers not yet released for the last time
// State of the n-th buffer (from 1); references -99 when there is none.
FakeDSoundBufferState DSoundBuffer(int number);
std::string DSoundBufferBytes(int number);
// Lets every playing buffer play on for this many milliseconds.
void AdvanceDSound(DWORD milliseconds);

}  // namespace fakes
