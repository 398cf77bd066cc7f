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

// Steps of the "Main" gauge: start-up, every pass, shut-down.
void OpenSoundDevice();     // leaves SoundDevice null when there is no device
void LoadAllSoundSlots();   // every slot in table order; results ignored
void UpdateSoundSlots();    // one pass over every slot variable
void ReleaseSoundPlayer();  // every slot's buffer, then the device

// Operations on one slot; true on success. A slot without a buffer fails
// all but the load and the release.
bool PlaySoundSlot(SoundSlot* slot);         // loops when command is 2
bool StopSoundSlot(SoundSlot* slot);         // stop, then rewind
bool ApplySoundSlotVolume(SoundSlot* slot);  // sends -volume
bool LoadSoundSlot(SoundSlot* slot);         // the slot's file into a new buffer
void ReleaseSoundSlot(SoundSlot* slot);

// Inline: a pass asks it of every slot with a command recorded, every time.
inline bool IsSoundSlotPlaying(SoundSlot* slot) {
    if (!slot->buffer) return false;
    DWORD status = 0;
    if (slot->buffer->GetStatus(&status) != DS_OK) return false;
    return (status & DSBSTATUS_PLAYING) != 0;
}
