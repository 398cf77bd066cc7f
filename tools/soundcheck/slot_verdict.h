// One slot's line of the report: the verdict is what the module did with
// its buffer, the reason is the tool's own reading of the file, and where
// the two disagree the reason says "unexplained" instead of guessing.
#pragma once

#include <string>

#include "sound_slot_files.h"
#include "slot_outcomes.h"
#include "wave_reading.h"

struct SlotReport {
    std::string variable;
    std::string file;
    bool loaded = false;
    std::string reason;  // empty when loaded and the file reads well
    WaveFormat format;   // as the module handed it over, else as read
    double seconds = 0;
};

// `outcome` is null when the module never opened the slot's file. The file
// is read relative to the current folder, as the module reads it.
SlotReport JudgeSlot(const SoundSlotFile& slot, const SlotOutcome* outcome);
