// DirectSoundCreate, the device and the control exports of the DSOUND.dll fake.
#include "fake_dsound_state.h"

#include "../program_sequence.h"

#include <cstdio>
#include <cstring>

namespace fake_dsound {

std::vector<FakeDSoundCall> calls;
// Every call that consults the rules; AddRef and Release answer only with
// the count of references, which no rule may change.
const char* const RuledMethods[] = {"DirectSoundCreate", "SetCooperativeLevel", "CreateSoundBuffer", "GetStatus",
                                    "Lock", "Play", "SetCurrentPosition", "SetVolume", "Stop", "Unlock", nullptr};
fake_rules::RuleBook rules = {RuledMethods, {}};

FakeDSoundCall& Record(const char* method, int object) {
    calls.push_back(FakeDSoundCall());
    FakeDSoundCall& call = calls.back();
    std::memset(&call, 0, sizeof call);
    call.sequence = ProgramSequence();
    std::snprintf(call.method, sizeof call.method, "%s", method);
    call.object = object;
    return call;
}

bool Forced(FakeDSoundCall& call) {
    return fake_rules::Match(&rules, call.method, static_cast<DWORD>(call.object), &call.result);
}

HRESULT Answer(FakeDSoundCall& call, HRESULT result) {
    call.result = result;
    return result;
}

namespace {

struct Device : IDirectSound {
    LONG references = 1;

    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override {
        FakeDSoundCall& call = Record("AddRef", 0);
        call.result = ++references;
        return references;
    }
    STDMETHOD_(ULONG, Release)() override {
        FakeDSoundCall& call = Record("Release", 0);
        call.result = --references;
        return references;
    }
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer, IUnknown* outer) override {
        return CreateFakeBuffer(description, buffer, outer);
    }
    STDMETHOD(GetCaps)(LPDSCAPS) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD level) override {
        FakeDSoundCall& call = Record("SetCooperativeLevel", 0);
        call.window = window;
        call.args[0] = level;
        if (Forced(call)) return call.result;
        return Answer(call, level >= DSSCL_NORMAL && level <= DSSCL_WRITEPRIMARY ? DS_OK : DSERR_INVALIDPARAM);
    }
    STDMETHOD(Compact)() override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetSpeakerConfig)(LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(SetSpeakerConfig)(DWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(Initialize)(LPCGUID) override { return DSERR_UNSUPPORTED; }
};

Device* device;

}  // namespace

}  // namespace fake_dsound

using namespace fake_dsound;

extern "C" {

HRESULT WINAPI DirectSoundCreate(LPCGUID guid, LPDIRECTSOUND* result, LPUNKNOWN outer) {
    FakeDSoundCall& call = Record("DirectSoundCreate", 0);
    call.args[0] = guid != nullptr;
    call.args[1] = outer != nullptr;
    if (!result) return Answer(call, DSERR_INVALIDPARAM);
    // A refusing device leaves something behind, so that only the result
    // tells the caller whether it has a device.
    *result = reinterpret_cast<LPDIRECTSOUND>(static_cast<uintptr_t>(0xDEADBEEF));
    if (Forced(call)) return call.result;
    if (outer) return Answer(call, DSERR_NOAGGREGATION);
    if (!device || device->references <= 0) {
        delete device;
        device = new Device();
    } else {
        ++device->references;
    }
    *result = device;
    return Answer(call, DS_OK);
}

int WINAPI FakeDSound_CallCount() { return static_cast<int>(calls.size()); }

const FakeDSoundCall* WINAPI FakeDSound_CallAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= calls.size()) return nullptr;
    return &calls[index];
}

BOOL WINAPI FakeDSound_SetObjectResult(const char* method, int object, int times, HRESULT result) {
    return fake_rules::AddRule(&rules, method, static_cast<DWORD>(object), times, result);
}

BOOL WINAPI FakeDSound_SetResult(const char* method, int times, HRESULT result) {
    return FakeDSound_SetObjectResult(method, FakeAnyObject, times, result);
}

int WINAPI FakeDSound_DeviceReferences() { return device ? device->references : 0; }
int WINAPI FakeDSound_BufferCount() { return BufferCount(); }
int WINAPI FakeDSound_LiveBuffers() { return LiveBuffers(); }
BOOL WINAPI FakeDSound_BufferState(int buffer, FakeDSoundBufferState* state) { return BufferState(buffer, state); }
DWORD WINAPI FakeDSound_ReadBuffer(int buffer, void* bytes, DWORD size) { return ReadBuffer(buffer, bytes, size); }
void WINAPI FakeDSound_Advance(DWORD milliseconds) { AdvancePlayback(milliseconds); }

}  // extern "C"
