// Reaches the DSOUND.dll fake that the test program and the module share.
#pragma once

#include <string>
#include <vector>

#include "../fakes/dsound/fake_dsound.h"

namespace headless {

bool DSoundFakeLoaded();
std::vector<FakeDSoundCall> DSoundCalls();
std::vector<FakeDSoundCall> DSoundCalls(const std::string& method);
// Answer `method` with `result` for the next `times` calls (0: for ever).
void SetDSoundResult(const std::string& method, HRESULT result, int times = 0);
int DSoundDeviceReferences();

}  // namespace headless
