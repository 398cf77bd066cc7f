/*
 * Gives the test program's side of the SimConnect fake: each routine resolves one of the fake's
 * exports by name and calls it, and recorded calls are copied out into vectors the caller owns.
 */
#include "fake_simconnect_access.h"

#include "fake_exports.h"

namespace headless {

static FARPROC Resolve(const char* name) { return FakeExport("SimConnect.dll", name); }

bool SimConnectFakeLoaded() { return FakeLoaded("SimConnect.dll", "FakeSimConnect_CallCount"); }

std::string SimConnectFakePath() {
    char path[MAX_PATH] = "";
    // The path stays empty when no SimConnect.dll is loaded in the process.
    if (HMODULE fake = GetModuleHandleA("SimConnect.dll")) GetModuleFileNameA(fake, path, MAX_PATH);
    return path;
}

std::vector<FakeSimConnectCall> SimConnectCalls() {
    auto count = reinterpret_cast<FakeSimConnectCallCountProc>(Resolve("FakeSimConnect_CallCount"));
    auto at = reinterpret_cast<FakeSimConnectCallAtProc>(Resolve("FakeSimConnect_CallAt"));
    std::vector<FakeSimConnectCall> calls;
    // Copied at once, because a pointer from the fake's CallAt may be invalidated when the fake
    // records its next call.
    for (int i = 0, n = count(); i < n; ++i) calls.push_back(*at(i));
    return calls;
}

std::vector<FakeSimConnectCall> SimConnectCalls(const std::string& function) {
    std::vector<FakeSimConnectCall> matching;
    for (const auto& call : SimConnectCalls())
        if (function == call.function) matching.push_back(call);
    return matching;
}

void SetSimConnectResult(const std::string& function, HRESULT result, int times, DWORD definitionId) {
    // The export takes the definition id before times and result, so the arguments are reordered
    // here.
    reinterpret_cast<FakeSimConnectSetResultProc>(Resolve("FakeSimConnect_SetResult"))(function.c_str(),
                                                                                       definitionId, times, result);
}

bool DeliverSimConnectRecord(DWORD recordId) {
    // False when the fake has no handler installed by a successful CallDispatch.
    return reinterpret_cast<FakeSimConnectDeliverProc>(Resolve("FakeSimConnect_Deliver"))(recordId) != 0;
}

bool DeliverSimConnectBytes(const void* record, DWORD size) {
    return reinterpret_cast<FakeSimConnectDeliverBytesProc>(Resolve("FakeSimConnect_DeliverBytes"))(record, size) != 0;
}

int OpenSimConnectConnections() {
    return reinterpret_cast<FakeSimConnectOpenConnectionsProc>(Resolve("FakeSimConnect_OpenConnections"))();
}

}  // namespace headless
