// Placeholder until the sound player lands: no device, no slots.
#include "sound_player.h"

SoundSlot SoundSlots[17];
IDirectSound* SoundDevice;

void OpenSoundDevice() {}
void LoadAllSoundSlots() {}
void UpdateSoundSlots() {}
void ReleaseSoundPlayer() {}
