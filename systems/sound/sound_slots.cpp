// The sixteen cockpit sounds, in the order every pass walks them, and the one
// device they all play through.
#include "panel_variables.h"
#include "sound_player.h"

#define SOUND_SLOT(name, path) {name, -1, 0, 0, nullptr, path},

// Both primers load the same file, each into a buffer of its own, so the two
// can sound together.
SoundSlot SoundSlots[17] = {
    SOUND_SLOTS(SOUND_SLOT)
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

IDirectSound* SoundDevice;
