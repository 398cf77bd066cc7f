// Sound buffers of the DSOUND.dll fake.
#include "fake_dsound_state.h"

namespace fake_dsound {

HRESULT CreateFakeBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer, IUnknown* outer) {
    FakeDSoundCall& call = Record("CreateSoundBuffer", 0);
    call.args[0] = description ? description->dwFlags : 0;
    call.args[1] = description ? description->dwBufferBytes : 0;
    call.args[2] = outer != nullptr;
    *buffer = nullptr;
    return Answer(call, DSERR_UNSUPPORTED);
}

}  // namespace fake_dsound
