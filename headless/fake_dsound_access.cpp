/*
 * Reads and steers the DSOUND fake through its exported control routines, each found by name in
 * the dsound.dll already loaded in the process.
 */
#include "fake_dsound_access.h"

#include <cstdio>
#include <cstdlib>

namespace headless {

// Never loads the library itself; a missing module or export prints the name and aborts.
static FARPROC Resolve(const char* name) {
    HMODULE fake = GetModuleHandleA("dsound.dll");
    FARPROC proc = fake ? GetProcAddress(fake, name) : nullptr;
    if (!proc) {
        std::fprintf(stderr, "headless host: the DSOUND fake is not loaded (%s)\n", name);
        std::abort();
    }
    return proc;
}

bool DSoundFakeLoaded() {
    HMODULE fake = GetModuleHandleA("dsound.dll");
    // The check that does not abort, for callers that must first learn whether the fake is there.
    return fake && GetProcAddress(fake, "FakeDSound_CallCount");
}

std::vector<FakeDSoundCall> DSoundCalls() {
    auto count = reinterpret_cast<FakeDSoundCallCountProc>(Resolve("FakeDSound_CallCount"));
    auto at = reinterpret_cast<FakeDSoundCallAtProc>(Resolve("FakeDSound_CallAt"));
    std::vector<FakeDSoundCall> calls;
    // Each record is copied at once, so the list stays good after the fake records more calls.
    for (int i = 0, n = count(); i < n; ++i) calls.push_back(*at(i));
    return calls;
}

std::vector<FakeDSoundCall> DSoundCalls(const std::string& method) {
    std::vector<FakeDSoundCall> matching;
    for (const auto& call : DSoundCalls())
        if (method == call.method) matching.push_back(call);
    return matching;
}

void SetDSoundResult(const std::string& method, HRESULT result, int times) {
    // The export takes times before result, so the arguments are reordered here.
    reinterpret_cast<FakeDSoundSetResultProc>(Resolve("FakeDSound_SetResult"))(method.c_str(), times, result);
}

int DSoundDeviceReferences() {
    return reinterpret_cast<FakeDSoundDeviceReferencesProc>(Resolve("FakeDSound_DeviceReferences"))();
}

}  // namespace headless
