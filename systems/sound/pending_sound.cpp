// Placeholder until the sound player lands: the device only, so that the
// start-up goes on to the bridge; no slots.
#include "sound_player.h"

SoundSlot SoundSlots[17];
IDirectSound* SoundDevice;

void OpenSoundDevice() {
    if (DirectSoundCreate(nullptr, &SoundDevice, nullptr) != DS_OK) SoundDevice = nullptr;
}
void LoadAllSoundSlots() {}
void UpdateSoundSlots() {}
void ReleaseSoundPlayer() {
    if (SoundDevice) SoundDevice->Release();
    SoundDevice = nullptr;
}
