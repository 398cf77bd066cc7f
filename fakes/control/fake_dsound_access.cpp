/*
 * Wraps the control exports of the loaded DSOUND.dll fake in plain C++ calls for tests. Each
 * wrapper looks up its export by name when it is called, so nothing is cached across loads of the
 * fake, and a missing export stops the process inside FakeExport. Call records are copied out of
 * the fake, and the filtered overloads narrow that copy by method and then by object.
 */
#include "fake_dsound_access.h"

#include "fake_exports.h"

#include <cstdio>
#include <cstdlib>

namespace fakes {

static FARPROC Resolve(const char* name) { return FakeExport("dsound.dll", name); }

template <typename Proc>
static Proc Get(const char* name) {
    // Casting through void* turns the FARPROC into the caller's exact function type, and because
    // FakeExport aborts on a missing export the result is never null.
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(Resolve(name)));
}

bool DSoundFakeLoaded() { return FakeLoaded("dsound.dll", "FakeDSound_CallCount"); }

std::vector<FakeDSoundCall> DSoundCalls() {
    auto count = Get<FakeDSoundCallCountProc>("FakeDSound_CallCount");
    auto at = Get<FakeDSoundCallAtProc>("FakeDSound_CallAt");
    std::vector<FakeDSoundCall> calls;
    // The count is read once, so calls recorded while copying are left out, and each record is
    // copied by value, so the vector stays usable after the fake is unloaded.
    for (int i = 0, n = count(); i < n; ++i) calls.push_back(*at(i));
    return calls;
}

std::vector<FakeDSoundCall> DSoundCalls(const std::string& method) {
    std::vector<FakeDSoundCall> matching;
    for (const auto& call : DSoundCalls())
        if (method == call.method) matching.push_back(call);
    return matching;
}

std::vector<FakeDSoundCall> DSoundCalls(const std::string& method, int object) {
    std::vector<FakeDSoundCall> matching;
    for (const auto& call : DSoundCalls(method))
        if (call.object == object) matching.push_back(call);
    return matching;
}

// A rule the fake refuses would leave the test running on the fake's
// ordinary answers, proving nothing: stop the program instead.
static void RuleTaken(BOOL taken, const std::string& method, int times) {
    if (taken) return;
    std::fprintf(stderr, "headless host: the DSOUND.dll fake answers no method \"%s\" by rule (times %d)\n",
                 method.c_str(), times);
    std::abort();
}

void SetDSoundResult(const std::string& method, HRESULT result, int times) {
    RuleTaken(Get<FakeDSoundSetResultProc>("FakeDSound_SetResult")(method.c_str(), times, result), method, times);
}

void SetDSoundObjectResult(const std::string& method, int object, HRESULT result, int times) {
    RuleTaken(Get<FakeDSoundSetObjectResultProc>("FakeDSound_SetObjectResult")(method.c_str(), object, times, result),
              method, times);
}

int DSoundDeviceReferences() { return Get<FakeDSoundDeviceReferencesProc>("FakeDSound_DeviceReferences")(); }
int DSoundBufferCount() { return Get<FakeDSoundBufferCountProc>("FakeDSound_BufferCount")(); }
int DSoundLiveBuffers() { return Get<FakeDSoundLiveBuffersProc>("FakeDSound_LiveBuffers")(); }

FakeDSoundBufferState DSoundBuffer(int number) {
    FakeDSoundBufferState state = {};
    // Every other field stays zero for a buffer the fake does not know.
    if (!Get<FakeDSoundBufferStateProc>("FakeDSound_BufferState")(number, &state)) state.references = -99;
    return state;
}

std::string DSoundBufferBytes(int number) {
    FakeDSoundBufferState state = DSoundBuffer(number);
    // An unknown buffer and a zero-sized one both give an empty string without calling ReadBuffer.
    if (state.references == -99 || state.size == 0) return std::string();
    std::string bytes(state.size, '\0');
    DWORD copied = Get<FakeDSoundReadBufferProc>("FakeDSound_ReadBuffer")(number, &bytes[0], state.size);
    // The fake copies at most the size it was given, so resizing only drops trailing zeros when
    // fewer bytes came back.
    bytes.resize(copied);
    return bytes;
}

void AdvanceDSound(DWORD milliseconds) { Get<FakeDSoundAdvanceProc>("FakeDSound_Advance")(milliseconds); }

}  // namespace fakes
