// The systems module's sixteen sound slots in its own order: the variable a
// panel script writes and the file the slot plays, relative to the
// simulator's folder, as the panel's contract lists them.
#pragma once

#include "panel_variables.h"

struct SoundSlotFile {
    const char* variable;
    const char* file;
};

#define SOUND_SLOT_FILE(variable, file) {variable, file},
const SoundSlotFile SoundSlotFiles[16] = {SOUND_SLOTS(SOUND_SLOT_FILE)};
#undef SOUND_SLOT_FILE
