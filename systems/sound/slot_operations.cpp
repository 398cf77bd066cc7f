// Three of the four things a pass asks of a slot's buffer. Only DS_OK counts as
// success; a slot without a buffer fails every one of them. The status
// query, asked of every recorded command on every pass, is in sound_player.h.
#include "sound_player.h"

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
