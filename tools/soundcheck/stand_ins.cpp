#include "stand_ins.h"

#include <mmsystem.h>

#include "import_patch.h"
#include "sample_window.h"
#include "sound_device.h"

namespace {

SlotOutcomeTracker tracker;

// The device's calls as they end; soundcheck chooses no results.
struct Watch final : SoundDeviceObserver {
    void Began(SoundDeviceCall*) override {}
    bool Answers(SoundDeviceCall*) override { return false; }
    void Ended(const SoundDeviceCall& call) override { tracker.DeviceCall(call); }
} watch;

typedef HMMIO(WINAPI* MmioOpenProc)(LPSTR, LPMMIOINFO, DWORD);
MmioOpenProc realMmioOpen;

// Every load of a slot opens its file first, so the open tells which slot
// the following buffer calls serve.
HMMIO WINAPI WatchMmioOpen(LPSTR path, LPMMIOINFO info, DWORD flags) {
    SetLastError(0);
    HMMIO file = realMmioOpen(path, info, flags);
    DWORD error = GetLastError();
    tracker.FileOpened(path ? path : "", file != nullptr, error);
    SetLastError(error);
    return file;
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
    {SimConnectDll, "SimConnect_Open", reinterpret_cast<void*>(StandInOpen)},
    {SimConnectDll, "SimConnect_Close", reinterpret_cast<void*>(StandInClose)},
    {SimConnectDll, "SimConnect_SubscribeToSystemEvent", reinterpret_cast<void*>(StandInSubscribe)},
    {SimConnectDll, "SimConnect_CallDispatch", reinterpret_cast<void*>(StandInCallDispatch)},
    {SimConnectDll, "SimConnect_AddToDataDefinition", reinterpret_cast<void*>(StandInAddToDataDefinition)},
    {SimConnectDll, "SimConnect_SetDataOnSimObject", reinterpret_cast<void*>(StandInSetData)},
};

}  // namespace

bool BindStandIns(HMODULE module, std::string* missing) {
    tracker.Clear();
    // The module's sounds are copied into room that keeps none of them.
    sound_device::SendSamplesTo(SampleWindow());
    sound_device::Observe(&watch);
    for (const NamedStandIn& standIn : NamedStandIns) {
        if (!PatchImport(module, standIn.dll, standIn.name, standIn.replacement)) {
            *missing = std::string(standIn.dll) + "!" + standIn.name;
            return false;
        }
    }
    if (!PatchImportOrdinal(module, "DSOUND.dll", 1, reinterpret_cast<void*>(sound_device::Create))) {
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

const std::vector<SlotOutcome>& SlotOutcomes() { return tracker.Outcomes(); }
