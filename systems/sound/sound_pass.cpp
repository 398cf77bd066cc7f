// One pass of the sound player over every slot: read the slot's variable,
// act on what changed since the last pass, and write 0 back once a sound has
// ended so that the panel scripts see it is over.
#include <stddef.h>
#include <string.h>

#include "panel_services.h"
#include "sound_player.h"
#include "systems_module.h"
#include "truncation.h"

// What the last pass read for a slot, beside the slot table and indexed like
// it. A pass over a slot whose variable still holds the same bits, after a
// pass that left the slot as those bits ask (no write-back since), has
// nothing to decide: the volume part and the digit equal what the slot
// recorded, so the only thing left to do is the end-of-sound check of a
// recorded command. Most passes of a panel find every slot so, idle, and
// this is what keeps them close to the cost of the reads themselves.
enum SoundReadState : uint32_t {
    SoundReadIdle = 0,       // acted on; no command recorded, nothing to ask
    SoundReadUnsettled = 1,  // the slot's state may differ from what the bits ask
    SoundReadCommand = 2,    // acted on; a command recorded, its status to ask
};
struct SoundSlotRead {
    uint32_t low;    // the double's bits as read, compared as integers so that
    uint32_t high;   // -0.0 differs from 0.0 and a NaN equals only itself
    uint32_t state;  // a SoundReadState
};
static_assert(sizeof(SoundSlotRead) == 12, "SoundSlotRead");
static_assert(offsetof(SoundSlotRead, high) == 4, "SoundSlotRead.high");
static_assert(offsetof(SoundSlotRead, state) == 8, "SoundSlotRead.state");

// All zero at load: +0.0 and idle, which is true of every slot then (no
// command, full volume), so the first pass reading 0 has nothing to do.
static SoundSlotRead SoundSlotReads[16];
static_assert(sizeof SoundSlots / sizeof SoundSlots[0] == 16 + 1, "one read per slot");

// The variable's number truncated toward zero. A value that is not a number
// or whose integer part lies outside 32 bits reads as 0: stop, full volume.
static int32_t SoundValueToInteger(uint32_t low, uint32_t high) { return TruncateBitsToInt32(low, high, 0); }

// A recorded command whose sound has ended is over: 0 goes back to the
// variable, and the slot no longer matches the bits it was read with.
static __attribute__((noinline)) void EndSound(SoundSlot* slot, SoundSlotRead* read) {
    slot->command = 0;
    read->state = SoundReadUnsettled;
    SetNamedVarValue(slot->varId, 0.0, EnumUnitsId);
}

// Everything a pass does with a value the slot has not yet acted on. Kept out
// of the slot walk, which then holds only the read and the comparison.
static __attribute__((noinline)) void ActOnSoundValue(SoundSlot* slot, SoundSlotRead* read, uint32_t low,
                                                       uint32_t high) {
    read->low = low;
    read->high = high;

    int32_t n = SoundValueToInteger(low, high);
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
        EndSound(slot, read);
        return;
    }
    read->state = slot->command != 0 ? SoundReadCommand : SoundReadIdle;
}

// The walk is laid out for the usual pass, in which every slot finds its
// bits unchanged and idle: straight through with one branch taken per slot.
// Next come looping sounds, whose status is asked without leaving the walk.
void UpdateSoundSlots() {
    SoundSlot* slot = SoundSlots;
    for (SoundSlotRead* read = SoundSlotReads; read != SoundSlotReads + 16; ++read, ++slot) {
        if (__builtin_expect(slot->varId == -1, 0) && (slot->varId = FindNamedVar(slot->varName)) == -1) continue;
        const double value = GetNamedVarValue(slot->varId, EnumUnitsId);
        uint32_t bits[2];
        memcpy(bits, &value, sizeof bits);
        const bool same = bits[0] == read->low && bits[1] == read->high;
        if (__builtin_expect(same && read->state == SoundReadIdle, 1)) continue;
        if (same && read->state == SoundReadCommand) {
            if (!IsSoundSlotPlaying(slot)) EndSound(slot, read);
        } else {
            ActOnSoundValue(slot, read, bits[0], bits[1]);
        }
    }
}
