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
    std::string reason;   // silent: why; loaded: empty, or what is unexplained
    std::string warning;  // loaded, but in a format that not every device takes: why
    std::string nearest;  // a missing file: the file or folder most likely meant (UTF-8, relative)
    WaveFormat format;    // as the module handed it over, else as read
    double seconds = 0;
};

// `outcome` is null when the module never opened the slot's file. The file
// is read relative to the current folder, as the module reads it.
SlotReport JudgeSlot(const SoundSlotFile& slot, const SlotOutcome* outcome);

// Why a format that the module loads may stay silent on another system;
// empty when there is no such doubt.
std::string FormatWarning(const WaveFormat& format);

// Whether the system's ANSI code page can write `path`: the module opens
// its sounds by ANSI paths, so a folder whose name it cannot write is out
// of the module's reach.
bool AnsiCanWrite(const std::wstring& path);

// `path` made full against the current folder; `path` itself when the
// system cannot.
std::wstring FullPath(const std::wstring& path);
