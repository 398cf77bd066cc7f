// The systems module's sixteen sound slots in its own order: the variable a
// panel script writes and the file the slot plays, relative to the
// simulator's folder, as the panel's contract lists them. Every table of the
// slots outside the module is this one or made from it.
#pragma once

#include "panel_variables.h"

struct SoundSlotFile {
    const char* variable;
    const char* file;
};

#define SOUND_SLOT_FILE(variable, file) {variable, file},
constexpr SoundSlotFile SoundSlotFiles[] = {SOUND_SLOTS(SOUND_SLOT_FILE)};
#undef SOUND_SLOT_FILE
static_assert(sizeof SoundSlotFiles / sizeof SoundSlotFiles[0] == 16, "sixteen slots");
