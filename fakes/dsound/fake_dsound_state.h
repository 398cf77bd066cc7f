// State shared by the files of the DSOUND.dll fake.
#pragma once

#include <dsound.h>

#include <vector>

#include "fake_dsound.h"

namespace fake_dsound {

// A result a test chose for the next calls of one method.
struct ResultRule {
    char method[32];
    int object;     // FakeAnyObject, or the one object the rule is for
    int remaining;  // calls still to answer; 0: for ever
    HRESULT result;
};

extern std::vector<FakeDSoundCall> calls;
extern std::vector<ResultRule> rules;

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
