/*
 * Wraps the control exports of the loaded SimConnect.dll fake for tests. These calls read its call
 * record, choose results, hand records to the module's dispatch handler and count open
 * connections. Each wrapper resolves its export by name when it is called, and a missing fake or
 * export stops the process in FakeExport. Call records are copied out by value, and the filtered
 * overload narrows that copy by function name.
 */
#include "fake_simconnect_access.h"

#include "fake_exports.h"

#include <cstdio>
#include <cstdlib>

namespace fakes {

template <typename Proc>
static Proc Get(const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(FakeExport("SimConnect.dll", name)));
}

bool SimConnectFakeLoaded() { return FakeLoaded("SimConnect.dll", "FakeSimConnect_CallCount"); }

std::string SimConnectFakePath() {
    char path[MAX_PATH] = "";
    // Unlike the other wrappers this one never stops the process: with no SimConnect.dll loaded
    // the buffer keeps its empty start and an empty string comes back.
    if (HMODULE fake = GetModuleHandleA("SimConnect.dll")) GetModuleFileNameA(fake, path, MAX_PATH);
    return path;
}

std::vector<FakeSimConnectCall> SimConnectCalls() {
    auto count = Get<FakeSimConnectCallCountProc>("FakeSimConnect_CallCount");
    auto at = Get<FakeSimConnectCallAtProc>("FakeSimConnect_CallAt");
    std::vector<FakeSimConnectCall> calls;
    // The count is read once and each record is copied by value, as in the DSOUND wrappers.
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
    // A rule the fake refuses would leave the test running on the fake's
    // ordinary answers, proving nothing: stop the program instead.
    if (!Get<FakeSimConnectSetResultProc>("FakeSimConnect_SetResult")(function.c_str(), definitionId, times, result)) {
        std::fprintf(stderr,
                     "headless host: the SimConnect.dll fake has no function \"%s\" to answer by rule (times %d)\n",
                     function.c_str(), times);
        std::abort();
    }
}

bool DeliverSimConnectRecord(DWORD recordId) {
    return Get<FakeSimConnectDeliverProc>("FakeSimConnect_Deliver")(recordId) != 0;
}

bool DeliverSimConnectBytes(const void* record, DWORD size) {
    return Get<FakeSimConnectDeliverBytesProc>("FakeSimConnect_DeliverBytes")(record, size) != 0;
}

int OpenSimConnectConnections() {
    return Get<FakeSimConnectOpenConnectionsProc>("FakeSimConnect_OpenConnections")();
}

}  // namespace fakes
