// One pass of the sound player over every slot: read the slot's variable,
// act on what changed since the last pass, and write 0 back once a sound has
// ended so that the panel scripts see it is over.
#include "panel_services.h"
#include "sound_player.h"
#include "systems_module.h"
#include "truncation.h"

// The variable's number truncated toward zero. A value that is not a number
// or whose integer part lies outside 32 bits reads as 0: stop, full volume.
static int32_t SoundValueToInteger(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
    return static_cast<int32_t>(TruncateTowardZero(value));
}

static void UpdateSoundSlot(SoundSlot* slot) {
    if (slot->varId == -1) slot->varId = FindNamedVar(slot->varName);
    if (slot->varId == -1) return;

    int32_t n = SoundValueToInteger(GetNamedVarValue(slot->varId, EnumUnitsId));
    int32_t digit = n % 10;       // truncating: keeps the sign of n
    int32_t volumePart = n - digit;

    // The volume goes first, so a sound that starts now starts at it.
    if (volumePart != slot->volume) {
        slot->volume = volumePart;
        ApplySoundSlotVolume(slot);
    }

    if (digit != slot->command) {
        if (digit == 0) {
            StopSoundSlot(slot);
            slot->command = 0;
        } else {
            slot->command = digit;
            // A play that fails (a lost buffer, or none) gets one fresh load
            // from disk and one more try.
            if (!PlaySoundSlot(slot) && LoadSoundSlot(slot)) PlaySoundSlot(slot);
        }
    } else if (slot->command != 0 && !IsSoundSlotPlaying(slot)) {
        slot->command = 0;
        SetNamedVarValue(slot->varId, 0.0, EnumUnitsId);
    }
}

void UpdateSoundSlots() {
    for (SoundSlot* slot = SoundSlots; slot->varName; ++slot) UpdateSoundSlot(slot);
}
