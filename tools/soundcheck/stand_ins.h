// In-process stand-ins for DirectSound and SimConnect, bound by rewriting
// the module's import table, and a watch on the module's file opens that
// tells which slot each buffer belongs to. DirectSound is the project's one
// device (sound_model), which takes and refuses formats as Wine's own does.
// No DLL override is needed, so the tool behaves alike on Windows and under
// Wine.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "slot_outcomes.h"

// The library the module imports SimConnect's routines from.
const char* const SimConnectDll = "SimConnect.dll";

// Rewrites the module's imports of DirectSoundCreate (DSOUND.dll ordinal 1),
// the SimConnect routines and mmioOpenA. False, with the import that was
// missing, when the module is not the one expected.
bool BindStandIns(HMODULE module, std::string* missing);
// What the module did with each file it opened since the binding.
const std::vector<SlotOutcome>& SlotOutcomes();
