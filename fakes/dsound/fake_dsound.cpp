// The DSOUND.dll fake: the project's one DirectSound device (sound_model),
// with every call recorded in order and any call's result chosen by a test.
#include "fake_dsound.h"

#include <vector>

#include "../program_sequence.h"
#include "../result_rules.h"
#include "sound_device.h"

namespace {

// Every call that consults the rules; AddRef and Release answer only with
// the count of references, which no rule may change.
const char* const RuledMethods[] = {"DirectSoundCreate", "SetCooperativeLevel", "CreateSoundBuffer", "GetStatus",
                                    "Lock", "Play", "SetCurrentPosition", "SetVolume", "Stop", "Unlock", nullptr};

// Results tests chose; objects are numbered as in FakeDSoundCall.
struct Recorder final : SoundDeviceObserver {
    std::vector<FakeDSoundCall> calls;
    fake_rules::RuleBook rules = {RuledMethods, {}};
    size_t current = 0;  // the call under way; calls do not nest

    void Began(SoundDeviceCall* call) override {
        call->sequence = ProgramSequence();
        current = calls.size();
        calls.push_back(*call);
    }
    bool Answers(SoundDeviceCall* call) override {
        return fake_rules::Match(&rules, call->method, static_cast<DWORD>(call->object), &call->result);
    }
    void Ended(const SoundDeviceCall& call) override { calls[current] = call; }
};

Recorder recorder;

// The device reports to the recorder from the first call on.
Recorder& TheRecorder() {
    sound_device::Observe(&recorder);
    return recorder;
}

}  // namespace

extern "C" {

HRESULT WINAPI DirectSoundCreate(LPCGUID guid, LPDIRECTSOUND* result, LPUNKNOWN outer) {
    TheRecorder();
    return sound_device::Create(guid, result, outer);
}

int WINAPI FakeDSound_CallCount() { return static_cast<int>(TheRecorder().calls.size()); }

const FakeDSoundCall* WINAPI FakeDSound_CallAt(int index) {
    std::vector<FakeDSoundCall>& calls = TheRecorder().calls;
    if (index < 0 || static_cast<size_t>(index) >= calls.size()) return nullptr;
    return &calls[index];
}

BOOL WINAPI FakeDSound_SetObjectResult(const char* method, int object, int times, HRESULT result) {
    return fake_rules::AddRule(&TheRecorder().rules, method, static_cast<DWORD>(object), times, result);
}

BOOL WINAPI FakeDSound_SetResult(const char* method, int times, HRESULT result) {
    return FakeDSound_SetObjectResult(method, FakeAnyObject, times, result);
}

int WINAPI FakeDSound_DeviceReferences() { return sound_device::DeviceReferences(); }
int WINAPI FakeDSound_BufferCount() { return sound_device::BufferCount(); }
int WINAPI FakeDSound_LiveBuffers() { return sound_device::LiveBuffers(); }
BOOL WINAPI FakeDSound_BufferState(int buffer, FakeDSoundBufferState* state) {
    return sound_device::BufferState(buffer, state);
}
DWORD WINAPI FakeDSound_ReadBuffer(int buffer, void* bytes, DWORD size) {
    return sound_device::ReadBuffer(buffer, bytes, size);
}
void WINAPI FakeDSound_Advance(DWORD milliseconds) { sound_device::AdvancePlayback(milliseconds); }

}  // extern "C"
