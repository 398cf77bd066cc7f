// Cockpit sounds: sixteen slots, each a named variable that a panel script
// writes and a DirectSound static buffer holding the slot's whole WAV file.
#pragma once

#include <windows.h>
#include <dsound.h>

#include "gauge_interface.h"

struct SoundSlot {
    const char* varName;           // named variable that drives the slot
    NamedVarId varId;              // -1 until the variable has been found
    int32_t command;               // command digit last acted on, -9..9; 0 idle
    int32_t volume;                // volume part last acted on, hundredths of a dB
    IDirectSoundBuffer* buffer;    // the loaded sound, owned by the slot; null for none
    const char* wavePath;          // the slot's WAV file, relative to the host's folder
};

// Sixteen slots, then a record whose varName is null.
extern SoundSlot SoundSlots[17];
extern IDirectSound* SoundDevice;  // the one device; null when there is none

void OpenSoundDevice();
void LoadAllSoundSlots();
void UpdateSoundSlots();
void ReleaseSoundPlayer();

bool PlaySoundSlot(SoundSlot* slot);
bool StopSoundSlot(SoundSlot* slot);
bool IsSoundSlotPlaying(SoundSlot* slot);
bool ApplySoundSlotVolume(SoundSlot* slot);
bool LoadSoundSlot(SoundSlot* slot);
void ReleaseSoundSlot(SoundSlot* slot);
