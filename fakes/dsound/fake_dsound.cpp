// DirectSoundCreate and the device of the DSOUND.dll fake.
#include "fake_dsound_state.h"

#include <cstdio>
#include <cstring>

namespace fake_dsound {

std::vector<FakeDSoundCall> calls;
std::vector<ResultRule> rules;

FakeDSoundCall& Record(const char* method, int object) {
    calls.push_back(FakeDSoundCall());
    FakeDSoundCall& call = calls.back();
    std::snprintf(call.method, sizeof call.method, "%s", method);
    call.object = object;
    return call;
}

HRESULT Answer(FakeDSoundCall& call, HRESULT normal) {
    for (size_t i = 0; i < rules.size(); ++i) {
        ResultRule& rule = rules[i];
        if (std::strcmp(rule.method, call.method) != 0) continue;
        call.result = rule.result;
        if (rule.remaining > 0 && --rule.remaining == 0) rules.erase(rules.begin() + i);
        return call.result;
    }
    call.result = normal;
    return normal;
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
        return Answer(call, DS_OK);
    }
    STDMETHOD(Compact)() override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetSpeakerConfig)(LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(SetSpeakerConfig)(DWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(Initialize)(LPCGUID) override { return DSERR_UNSUPPORTED; }
};

Device* device;

}  // namespace

IDirectSound* CurrentDevice() { return device; }

}  // namespace fake_dsound

using namespace fake_dsound;

extern "C" {

HRESULT WINAPI DirectSoundCreate(LPCGUID guid, LPDIRECTSOUND* result, LPUNKNOWN outer) {
    FakeDSoundCall& call = Record("DirectSoundCreate", 0);
    call.args[0] = guid != nullptr;
    call.args[1] = outer != nullptr;
    HRESULT answer = Answer(call, DS_OK);
    if (answer != DS_OK) {
        *result = nullptr;
        return answer;
    }
    if (!fake_dsound::device || fake_dsound::device->references <= 0) {
        delete fake_dsound::device;
        fake_dsound::device = new fake_dsound::Device();
    } else {
        ++fake_dsound::device->references;
    }
    *result = fake_dsound::device;
    return answer;
}

int WINAPI FakeDSound_CallCount() { return static_cast<int>(calls.size()); }

const FakeDSoundCall* WINAPI FakeDSound_CallAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= calls.size()) return nullptr;
    return &calls[index];
}

void WINAPI FakeDSound_SetResult(const char* method, int times, HRESULT result) {
    ResultRule rule;
    std::snprintf(rule.method, sizeof rule.method, "%s", method);
    rule.remaining = times;
    rule.result = result;
    rules.push_back(rule);
}

int WINAPI FakeDSound_DeviceReferences() { return fake_dsound::device ? fake_dsound::device->references : 0; }

}  // extern "C"
