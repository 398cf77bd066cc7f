// The sound player's device and the operations a pass asks of a slot's
// buffer. The device is opened at start-up, every slot loaded once, and
// everything released at shut-down, the buffers before the device. Only
// DS_OK counts as success; a slot without a buffer fails every operation.
// The status query, asked of every recorded command on every pass, is in
// sound_player.h.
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

// The looping flag comes from the command the pass has just recorded.
bool PlaySoundSlot(SoundSlot* slot) {
    if (!slot->buffer) return false;
    DWORD flags = slot->command == 2 ? DSBPLAY_LOOPING : 0;
    return slot->buffer->Play(0, 0, flags) == DS_OK;
}

// Rewinds only after a successful stop.
bool StopSoundSlot(SoundSlot* slot) {
    if (!slot->buffer) return false;
    if (slot->buffer->Stop() != DS_OK) return false;
    return slot->buffer->SetCurrentPosition(0) == DS_OK;
}

// volume is a multiple of 10 well inside the 32-bit range, so its negation
// cannot overflow; the device refuses anything outside -10000 to 0.
bool ApplySoundSlotVolume(SoundSlot* slot) {
    if (!slot->buffer) return false;
    return slot->buffer->SetVolume(-slot->volume) == DS_OK;
}
