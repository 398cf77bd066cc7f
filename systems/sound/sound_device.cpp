// The sound device's life: opened at start-up, every slot loaded once, and
// everything released at shut-down, the buffers before the device.
#include "sound_player.h"
#include "systems_module.h"

void OpenSoundDevice() {
    if (SoundDevice) return;
    if (DirectSoundCreate(nullptr, &SoundDevice, nullptr) != DS_OK) {
        // Whatever a refusing device left in the pointer is not a device.
        SoundDevice = nullptr;
        return;
    }
    if (SoundDevice->SetCooperativeLevel(HostWindow, DSSCL_NORMAL) != DS_OK) {
        SoundDevice->Release();
        SoundDevice = nullptr;
    }
}

// Without a device each load only clears the slot and opens no file.
void LoadAllSoundSlots() {
    for (SoundSlot* slot = SoundSlots; slot->varName; ++slot) LoadSoundSlot(slot);
}

void ReleaseSoundPlayer() {
    for (SoundSlot* slot = SoundSlots; slot->varName; ++slot) ReleaseSoundSlot(slot);
    if (SoundDevice) {
        SoundDevice->Release();
        SoundDevice = nullptr;
    }
}
