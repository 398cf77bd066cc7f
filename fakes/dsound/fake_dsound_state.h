// State shared by the files of the DSOUND.dll fake.
#pragma once

#include <dsound.h>

#include <vector>

#include "../result_rules.h"
#include "fake_dsound.h"

namespace fake_dsound {

extern std::vector<FakeDSoundCall> calls;
// Results tests chose; objects are numbered as in FakeDSoundCall.
extern fake_rules::RuleBook rules;

FakeDSoundCall& Record(const char* method, int object);
// True when a test chose this call's result: it is then in call.result and
// the call must do nothing else.
bool Forced(FakeDSoundCall& call);
// Records the fake's own answer.
HRESULT Answer(FakeDSoundCall& call, HRESULT result);

HRESULT CreateFakeBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer, IUnknown* outer);
int BufferCount();
int LiveBuffers();
bool BufferState(int number, FakeDSoundBufferState* state);
DWORD ReadBuffer(int number, void* bytes, DWORD size);
void AdvancePlayback(DWORD milliseconds);

}  // namespace fake_dsound
