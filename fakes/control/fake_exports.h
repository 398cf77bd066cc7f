// The control routines of a DLL fake, found by name in the loaded fake.
#pragma once

#include <windows.h>

namespace fakes {

// The named export of the loaded `dll`; stops the process when the fake is
// not loaded or lacks it, since every later check would be meaningless.
FARPROC FakeExport(const char* dll, const char* name);
// Whether `dll` is loaded and is our fake (it exports `probe`).
bool FakeLoaded(const char* dll, const char* probe);

}  // namespace fakes
