// Names for what the demo shows: a reader of its output thinks in the panel
// variables a script writes and the names of events, not in buffer numbers,
// definition ids or event ids.
#pragma once

#include <stdint.h>

#include <string>

// The module's sound slots in the order it creates their buffers, so the
// fake device's buffer n belongs to slot n - 1; each with its file.
struct DemoSoundSlot {
    const char* variable;
    const char* file;  // relative to the simulator's folder
};
extern const DemoSoundSlot DemoSoundSlots[16];

// "Sound wind" for the buffer the module made for it, or "buffer 17".
std::string SoundBufferName(int buffer);
// The datum the module added to this SimConnect data definition, as the fake
// recorded it, or "definition 99".
std::string DefinitionName(unsigned long definitionId);
// "KEY_GEAR_TOGGLE (0x10022)" by the recorder's own name table, or
// "0x1052D (no name)".
std::string KeyEventName(uint32_t id);

// A panel script's write, shown as it happens.
void ScriptWrites(const char* variable, double value);
