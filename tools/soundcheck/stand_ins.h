// In-process stand-ins for DirectSound and SimConnect, bound by rewriting
// the module's import table, and a watch on the module's file opens that
// tells which slot each buffer belongs to. No DLL override is needed, so
// the tool behaves alike on Windows and under Wine.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "wave_reading.h"

// What the module did for one sound file it opened, in the order opened.
struct SlotOutcome {
    std::string path;         // as the module handed it to the file layer
    bool bufferAsked = false; // CreateSoundBuffer was called
    HRESULT createResult = 0;
    WaveFormat format;        // as handed to CreateSoundBuffer
    DWORD bytes = 0;          // buffer bytes asked for
    bool filled = false;      // a buffer was locked and unlocked
    bool alive = false;       // that buffer is held by the module
};

// Rewrites the module's imports of DirectSoundCreate (DSOUND.dll ordinal 1),
// the SimConnect routines and mmioOpenA. False, with the import that was
// missing, when the module is not the one expected.
bool BindStandIns(HMODULE module, std::string* missing);
const std::vector<SlotOutcome>& SlotOutcomes();
