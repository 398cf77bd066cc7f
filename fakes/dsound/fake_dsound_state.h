// State shared by the files of the DSOUND.dll fake.
#pragma once

#include <dsound.h>

#include <vector>

#include "fake_dsound.h"

namespace fake_dsound {

struct ResultRule {
    char method[32];
    int remaining;  // 0: for ever
    HRESULT result;
};

extern std::vector<FakeDSoundCall> calls;
extern std::vector<ResultRule> rules;

FakeDSoundCall& Record(const char* method, int object);
// The result a test chose for this call, or `normal`.
HRESULT Answer(FakeDSoundCall& call, HRESULT normal);
IDirectSound* CurrentDevice();

HRESULT CreateFakeBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer, IUnknown* outer);

}  // namespace fake_dsound
