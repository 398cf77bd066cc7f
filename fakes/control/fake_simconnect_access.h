// Reaches the recording SimConnect.dll that a loaded module bound to. The
// fake is loaded with the module and unloaded with it, so each load of the
// module starts with a fresh record.
#pragma once

#include <string>
#include <vector>

#include "fake_simconnect.h"

namespace fakes {

bool SimConnectFakeLoaded();
std::string SimConnectFakePath();  // where the loaded fake came from
std::vector<FakeSimConnectCall> SimConnectCalls();
std::vector<FakeSimConnectCall> SimConnectCalls(const std::string& function);
// Answer `function` with `result` for the next `times` calls (0: for ever),
// only for calls on `definitionId` unless it is FakeAnyDefinition; a function
// the fake does not have stops the program, naming it.
void SetSimConnectResult(const std::string& function, HRESULT result, int times = 0,
                         DWORD definitionId = FakeAnyDefinition);
// Delivers a record with this id to the installed dispatch handler; false
// when there is none.
bool DeliverSimConnectRecord(DWORD recordId);
// Hands these bytes to the installed dispatch handler as a record of `size`
// bytes; false when there is none.
bool DeliverSimConnectBytes(const void* record, DWORD size);
int OpenSimConnectConnections();

}  // namespace fakes
