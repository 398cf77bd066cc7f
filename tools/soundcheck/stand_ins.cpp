#include "stand_ins.h"

#include <mmsystem.h>
#include <dsound.h>

#include <cstring>

#include "buffer_rules.h"
#include "device_rules.h"
#include "import_patch.h"

namespace {

std::vector<SlotOutcome> outcomes;
typedef HMMIO(WINAPI* MmioOpenProc)(LPSTR, LPMMIOINFO, DWORD);
MmioOpenProc realMmioOpen;

// Every load of a slot opens its file first, so the open tells which slot
// the following buffer calls serve.
HMMIO WINAPI WatchMmioOpen(LPSTR path, LPMMIOINFO info, DWORD flags) {
    SlotOutcome outcome;
    outcome.path = path ? path : "";
    outcomes.push_back(outcome);
    return realMmioOpen(path, info, flags);
}

SlotOutcome* CurrentSlot() { return outcomes.empty() ? nullptr : &outcomes.back(); }

// A sound buffer that keeps its bytes and answers like a device that plays
// nothing: the tool only needs to see the loading.
struct StandInBuffer final : IDirectSoundBuffer {
    LONG references = 1;
    size_t slot = 0;
    std::vector<BYTE> bytes;
    bool locked = false;
    LONG volume = 0;
    DWORD position = 0;
    DWORD status = 0;

    SlotOutcome* Slot() { return slot < outcomes.size() ? &outcomes[slot] : nullptr; }

    STDMETHOD(QueryInterface)(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++references); }
    STDMETHOD_(ULONG, Release)() override {
        LONG left = --references;
        if (left == 0) {
            if (SlotOutcome* outcome = Slot()) outcome->alive = false;
            delete this;
        }
        return static_cast<ULONG>(left < 0 ? 0 : left);
    }
    STDMETHOD(GetCaps)(LPDSBCAPS) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetCurrentPosition)(LPDWORD play, LPDWORD write) override {
        if (play) *play = position;
        if (write) *write = position;
        return DS_OK;
    }
    STDMETHOD(GetFormat)(LPWAVEFORMATEX, DWORD, LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetVolume)(LPLONG out) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = volume;
        return DS_OK;
    }
    STDMETHOD(GetPan)(LPLONG) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetFrequency)(LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(GetStatus)(LPDWORD out) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = status;
        return DS_OK;
    }
    STDMETHOD(Initialize)(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    STDMETHOD(Lock)(DWORD offset, DWORD count, LPVOID* first, LPDWORD firstLength, LPVOID* second,
                    LPDWORD secondLength, DWORD flags) override {
        if (!first || !firstLength) return DSERR_INVALIDPARAM;
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            count = static_cast<DWORD>(bytes.size());
        }
        if (offset >= bytes.size() || count == 0 || count > bytes.size()) return DSERR_INVALIDPARAM;
        DWORD firstPart = static_cast<DWORD>(bytes.size()) - offset;
        if (firstPart > count) firstPart = count;
        *first = bytes.data() + offset;
        *firstLength = firstPart;
        if (second) *second = firstPart < count ? bytes.data() : nullptr;
        if (secondLength) *secondLength = count - firstPart;
        locked = true;
        return DS_OK;
    }
    STDMETHOD(Play)(DWORD, DWORD, DWORD flags) override {
        status = DSBSTATUS_PLAYING | ((flags & DSBPLAY_LOOPING) ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    STDMETHOD(SetCurrentPosition)(DWORD at) override {
        position = bytes.empty() ? 0 : at % bytes.size();
        return DS_OK;
    }
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
    STDMETHOD(SetVolume)(LONG value) override {
        if (value > DSBVOLUME_MAX || value < DSBVOLUME_MIN) return DSERR_INVALIDPARAM;
        volume = value;
        return DS_OK;
    }
    STDMETHOD(SetPan)(LONG) override { return DSERR_CONTROLUNAVAIL; }
    STDMETHOD(SetFrequency)(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    STDMETHOD(Stop)() override {
        status = 0;
        return DS_OK;
    }
    STDMETHOD(Unlock)(LPVOID first, DWORD, LPVOID, DWORD) override {
        if (!locked) return DSERR_INVALIDPARAM;
        BYTE* at = static_cast<BYTE*>(first);
        if (at < bytes.data() || at >= bytes.data() + bytes.size()) return DSERR_INVALIDPARAM;
        locked = false;
        if (SlotOutcome* outcome = Slot()) outcome->filled = true;
        return DS_OK;
    }
    STDMETHOD(Restore)() override { return DS_OK; }
};

struct StandInDevice final : IDirectSound {
    LONG references = 1;

    STDMETHOD(QueryInterface)(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++references); }
    STDMETHOD_(ULONG, Release)() override {
        LONG left = --references;
        if (left == 0) delete this;
        return static_cast<ULONG>(left < 0 ? 0 : left);
    }
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER result, IUnknown* outer) override {
        if (!description || !result) return DSERR_INVALIDPARAM;
        *result = nullptr;
        if (outer) return DSERR_NOAGGREGATION;
        SlotOutcome* outcome = CurrentSlot();
        WaveFormat format;
        if (description->lpwfxFormat) {
            const WAVEFORMATEX& given = *description->lpwfxFormat;
            format.tag = given.wFormatTag;
            format.channels = given.nChannels;
            format.samplesPerSecond = given.nSamplesPerSec;
            format.averageBytesPerSecond = given.nAvgBytesPerSec;
            format.blockAlign = given.nBlockAlign;
            format.bitsPerSample = given.wBitsPerSample;
        }
        // The device's own rules, on the format as handed over; a reserved
        // field that is not 0 is no reason to refuse, as on the real device.
        HRESULT code = DSERR_INVALIDPARAM;
        if (description->dwSize == sizeof(DSBUFFERDESC1) || description->dwSize == sizeof(DSBUFFERDESC))
            code = CheckBufferDescription(description->dwBufferBytes, description->lpwfxFormat).result;
        if (outcome) {
            outcome->bufferAsked = true;
            outcome->createResult = code;
            outcome->format = format;
            outcome->bytes = description->dwBufferBytes;
        }
        if (code != DS_OK) return code;
        StandInBuffer* buffer = new StandInBuffer();
        // The device holds whole blocks, as DirectSound rounds a buffer up.
        DWORD align = format.blockAlign;
        buffer->bytes.assign((description->dwBufferBytes + align - 1) / align * align, 0);
        buffer->slot = outcome ? static_cast<size_t>(outcome - outcomes.data()) : outcomes.size();
        if (outcome) outcome->alive = true;
        *result = buffer;
        return DS_OK;
    }
    STDMETHOD(GetCaps)(LPDSCAPS) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD level) override {
        return level >= DSSCL_NORMAL && level <= DSSCL_WRITEPRIMARY ? DS_OK : DSERR_INVALIDPARAM;
    }
    STDMETHOD(Compact)() override { return DS_OK; }
    STDMETHOD(GetSpeakerConfig)(LPDWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(SetSpeakerConfig)(DWORD) override { return DSERR_UNSUPPORTED; }
    STDMETHOD(Initialize)(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }
};

HRESULT WINAPI StandInDirectSoundCreate(LPCGUID, LPDIRECTSOUND* result, LPUNKNOWN outer) {
    if (!result) return DSERR_INVALIDPARAM;
    *result = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    *result = new StandInDevice();
    return DS_OK;
}

// SimConnect: a connection that takes every call. The tool needs the
// module's start-up to reach its sounds, not the simulator.
HRESULT WINAPI StandInOpen(HANDLE* handle, LPCSTR, HWND, DWORD, HANDLE, DWORD) {
    if (!handle) return E_POINTER;
    *handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5C0));
    return S_OK;
}
HRESULT WINAPI StandInClose(HANDLE) { return S_OK; }
HRESULT WINAPI StandInSubscribe(HANDLE, DWORD, const char*) { return S_OK; }
HRESULT WINAPI StandInCallDispatch(HANDLE, void*, void*) { return S_OK; }
HRESULT WINAPI StandInAddToDataDefinition(HANDLE, DWORD, const char*, const char*, DWORD, float, DWORD) {
    return S_OK;
}
HRESULT WINAPI StandInSetData(HANDLE, DWORD, DWORD, DWORD, DWORD, DWORD, void*) { return S_OK; }

struct NamedStandIn {
    const char* dll;
    const char* name;
    void* replacement;
};

const NamedStandIn NamedStandIns[] = {
    {"SimConnect.dll", "SimConnect_Open", reinterpret_cast<void*>(StandInOpen)},
    {"SimConnect.dll", "SimConnect_Close", reinterpret_cast<void*>(StandInClose)},
    {"SimConnect.dll", "SimConnect_SubscribeToSystemEvent", reinterpret_cast<void*>(StandInSubscribe)},
    {"SimConnect.dll", "SimConnect_CallDispatch", reinterpret_cast<void*>(StandInCallDispatch)},
    {"SimConnect.dll", "SimConnect_AddToDataDefinition", reinterpret_cast<void*>(StandInAddToDataDefinition)},
    {"SimConnect.dll", "SimConnect_SetDataOnSimObject", reinterpret_cast<void*>(StandInSetData)},
};

}  // namespace

bool BindStandIns(HMODULE module, std::string* missing) {
    outcomes.clear();
    for (const NamedStandIn& standIn : NamedStandIns) {
        if (!PatchImport(module, standIn.dll, standIn.name, standIn.replacement)) {
            *missing = std::string(standIn.dll) + "!" + standIn.name;
            return false;
        }
    }
    if (!PatchImportOrdinal(module, "DSOUND.dll", 1, reinterpret_cast<void*>(StandInDirectSoundCreate))) {
        *missing = "DSOUND.dll ordinal 1 (DirectSoundCreate)";
        return false;
    }
    realMmioOpen = reinterpret_cast<MmioOpenProc>(
        PatchImport(module, "WINMM.dll", "mmioOpenA", reinterpret_cast<void*>(WatchMmioOpen)));
    if (!realMmioOpen) {
        *missing = "WINMM.dll!mmioOpenA";
        return false;
    }
    return true;
}

const std::vector<SlotOutcome>& SlotOutcomes() { return outcomes; }
