// Names for what the demo shows: a reader of its output thinks in the panel
// variables a script writes and the names of events, not in buffer numbers,
// definition ids or event ids.
#pragma once

#include <stdint.h>

#include <string>

#include "sound_slot_files.h"

// "Sound wind" for the buffer the module made for it, or "buffer 17": the
// module creates its buffers in slot order, so the fake device's buffer n
// belongs to slot n - 1.
std::string SoundBufferName(int buffer);
// The datum the module added to this SimConnect data definition, as the fake
// recorded it, or "definition 99".
std::string DefinitionName(unsigned long definitionId);
// "KEY_GEAR_TOGGLE (0x10022)" by the recorder's own name table, or
// "0x1052D (no name)".
std::string KeyEventName(uint32_t id);

// A panel script's write, shown as it happens.
void ScriptWrites(const char* variable, double value);
