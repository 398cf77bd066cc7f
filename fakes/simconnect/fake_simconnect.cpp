// A SimConnect.dll that records instead of talking to a simulator.
#include "fake_simconnect.h"

#include "../program_sequence.h"
#include "../result_rules.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "simconnect_api.h"

namespace {

// The functions that may carry a result rule; the null entry ends the list, and a rule asked for
// any other name is refused.
const char* const RuledFunctions[] = {"SimConnect_Open", "SimConnect_Close", "SimConnect_SubscribeToSystemEvent",
                                     "SimConnect_CallDispatch", "SimConnect_AddToDataDefinition",
                                     "SimConnect_SetDataOnSimObject", nullptr};

// Every recorded call in arrival order; a pointer from FakeSimConnect_CallAt stays valid only
// until the next call is recorded, since push_back may move the storage.
std::vector<FakeSimConnectCall> calls;
// Results tests chose, for one data definition or any.
fake_rules::RuleBook rules = {RuledFunctions, {}};
// Set only by a successful CallDispatch and cleared by Close; Deliver and DeliverBytes do nothing
// while it is null.
SimConnectDispatchProc dispatchHandler;
void* dispatchContext;
// Raised by each successful Open and lowered by each Close, whatever Close answers.
int openConnections;
// Never lowered, so no handle value is handed out twice.
int handlesHandedOut;

void Copy(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "(null)");
}

// A matching rule writes its result into the call; without one the call is answered S_OK, and
// either way the answer stays in the record for tests to read.
HRESULT Answer(FakeSimConnectCall& call) {
    if (!fake_rules::Match(&rules, call.function, call.definitionId, &call.result)) call.result = S_OK;
    return call.result;
}

// FakeSimConnectCall() value-initializes the record, so fields a function does not set read as
// zero; the returned reference is good only until the next NewCall.
FakeSimConnectCall& NewCall(const char* function, HANDLE handle) {
    calls.push_back(FakeSimConnectCall());
    calls.back().sequence = ProgramSequence();
    FakeSimConnectCall& call = calls.back();
    Copy(call.function, sizeof call.function, function);
    call.handle = handle;
    return call;
}

}  // namespace

extern "C" {

HRESULT WINAPI SimConnect_Open(HANDLE* handle, LPCSTR clientName, HWND window, DWORD userEventWin32,
                               HANDLE eventHandle, DWORD configIndex) {
    FakeSimConnectCall& call = NewCall("SimConnect_Open", nullptr);
    Copy(call.text, sizeof call.text, clientName);
    call.pointer = window;
    // Open has no definition, so the record's definitionId and context fields carry the window
    // message number and the event handle.
    call.definitionId = userEventWin32;
    call.context = eventHandle;
    call.configIndex = configIndex;
    HRESULT result = Answer(call);
    // On failure the caller's handle is left untouched and no connection is counted.
    if (result >= 0) {
        *handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5C000 + ++handlesHandedOut));
        call.handle = *handle;
        ++openConnections;
    }
    return result;
}

HRESULT WINAPI SimConnect_Close(HANDLE handle) {
    FakeSimConnectCall& call = NewCall("SimConnect_Close", handle);
    HRESULT result = Answer(call);
    --openConnections;
    dispatchHandler = nullptr;
    return result;
}

HRESULT WINAPI SimConnect_SubscribeToSystemEvent(HANDLE handle, DWORD clientEventId, const char* systemEventName) {
    FakeSimConnectCall& call = NewCall("SimConnect_SubscribeToSystemEvent", handle);
    call.definitionId = clientEventId;
    Copy(call.text, sizeof call.text, systemEventName);
    return Answer(call);
}

HRESULT WINAPI SimConnect_CallDispatch(HANDLE handle, SimConnectDispatchProc dispatch, void* context) {
    FakeSimConnectCall& call = NewCall("SimConnect_CallDispatch", handle);
    call.pointer = reinterpret_cast<const void*>(dispatch);
    call.context = context;
    HRESULT result = Answer(call);
    // A failed CallDispatch leaves any earlier handler and context in place.
    if (result >= 0) {
        dispatchHandler = dispatch;
        dispatchContext = context;
    }
    return result;
}

HRESULT WINAPI SimConnect_AddToDataDefinition(HANDLE handle, DWORD definitionId, const char* datumName,
                                              const char* unitsName, DWORD datumType, float epsilon,
                                              DWORD datumId) {
    FakeSimConnectCall& call = NewCall("SimConnect_AddToDataDefinition", handle);
    call.definitionId = definitionId;
    Copy(call.text, sizeof call.text, datumName);
    Copy(call.units, sizeof call.units, unitsName);
    call.datumType = datumType;
    call.epsilon = epsilon;
    call.datumId = datumId;
    return Answer(call);
}

HRESULT WINAPI SimConnect_SetDataOnSimObject(HANDLE handle, DWORD definitionId, DWORD objectId, DWORD flags,
                                             DWORD arrayCount, DWORD unitSize, void* data) {
    FakeSimConnectCall& call = NewCall("SimConnect_SetDataOnSimObject", handle);
    call.definitionId = definitionId;
    call.objectId = objectId;
    call.flags = flags;
    call.arrayCount = arrayCount;
    call.unitSize = unitSize;
    call.pointer = data;
    // Only 8-byte units are copied, once as raw bits and once as a double; for other sizes or null
    // data both stay zero.
    if (data && unitSize == 8) {
        std::memcpy(&call.valueBits, data, 8);
        std::memcpy(&call.value, data, 8);
    }
    return Answer(call);
}

int WINAPI FakeSimConnect_CallCount() { return static_cast<int>(calls.size()); }

const FakeSimConnectCall* WINAPI FakeSimConnect_CallAt(int index) {
    // Out of range, negative included, gives null.
    if (index < 0 || static_cast<size_t>(index) >= calls.size()) return nullptr;
    return &calls[index];
}

BOOL WINAPI FakeSimConnect_SetResult(const char* function, DWORD definitionId, int times, HRESULT result) {
    return fake_rules::AddRule(&rules, function, definitionId, times, result);
}

int WINAPI FakeSimConnect_Deliver(DWORD recordId) {
    if (!dispatchHandler) return 0;
    // The size of a frame event record: header, group, event, data, frame
    // rate and sim speed.
    DWORD record[8] = {sizeof record, 4, recordId, 0xFFFFFFFF, 0, 0, 0, 0};
    // The frame rate 30 and sim speed 1 go into the record's last two words as float bits.
    float rates[2] = {30.0f, 1.0f};
    std::memcpy(&record[6], rates, sizeof rates);
    // The record lives on this stack frame, so the handler must not keep its address after it
    // returns.
    dispatchHandler(reinterpret_cast<SimConnectRecvHeader*>(record), sizeof record, dispatchContext);
    return 1;
}

int WINAPI FakeSimConnect_DeliverBytes(const void* record, DWORD size) {
    if (!dispatchHandler) return 0;
    // The size is passed on as given; nothing checks it against the bytes or the record's own size
    // word.
    dispatchHandler(static_cast<SimConnectRecvHeader*>(const_cast<void*>(record)), size, dispatchContext);
    return 1;
}

int WINAPI FakeSimConnect_OpenConnections() { return openConnections; }

}  // extern "C"
