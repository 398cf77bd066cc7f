/*
 * Turns the numbers the fakes record into names a reader of the demo knows: sound buffers by the
 * slot table, data definitions by what the SimConnect fake recorded, and key events by the
 * recorder's name table. Each falls back to the bare number when no name is found.
 */
#include "demo_names.h"

#include <cstdio>

#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "key_event_names.h"

const DemoSoundSlot DemoSoundSlots[16] = {
    {"Sound toggle switch", "Sound\\Q7T2_Sound\\toggle_switch.wav"},
    {"Sound round switch", "Sound\\Q7T2_Sound\\round_switch.wav"},
    {"Sound round switch off", "Sound\\Q7T2_Sound\\round_switch_off.wav"},
    {"Sound knob", "Sound\\Q7T2_Sound\\knob.wav"},
    {"Sound button", "Sound\\Q7T2_Sound\\button.wav"},
    {"Sound latch", "Sound\\Q7T2_Sound\\latch.wav"},
    {"Sound click", "Sound\\Q7T2_Sound\\click.wav"},
    {"Sound springloaded", "Sound\\Q7T2_Sound\\springloaded.wav"},
    {"Sound round button", "Sound\\Q7T2_Sound\\round_button.wav"},
    {"Sound lever", "Sound\\Q7T2_Sound\\lever.wav"},
    {"Sound wiper", "Sound\\Q7T2_Sound\\wiper.wav"},
    {"Sound fire alert", "Sound\\Q7T2_Sound\\fire_warn.wav"},
    {"Sound primer:1", "Sound\\Q7T2_Sound\\vt9_primer.wav"},
    {"Sound primer:2", "Sound\\Q7T2_Sound\\vt9_primer.wav"},
    {"Sound window slide", "Sound\\canopy_slide.wav"},
    {"Sound wind", "Sound\\wind3.wav"},
};

std::string SoundBufferName(int buffer) {
    // Buffer 1 is slot 0, so buffer 16 gives "Sound wind" with its quotes and buffer 17 falls back
    // to "buffer 17".
    if (buffer >= 1 && buffer <= 16) return std::string("\"") + DemoSoundSlots[buffer - 1].variable + "\"";
    return "buffer " + std::to_string(buffer);
}

std::string DefinitionName(unsigned long definitionId) {
    // Asks the fake afresh on each call; the first datum added under the id wins.
    for (const FakeSimConnectCall& call : headless::SimConnectCalls("SimConnect_AddToDataDefinition"))
        if (call.definitionId == definitionId) return std::string("\"") + call.text + "\"";
    return "definition " + std::to_string(definitionId);
}

std::string KeyEventName(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    // An id inside the table's range may still have a null entry, which also gives "(no name)".
    if (id >= KeyEventFirstId && id <= KeyEventLastId && KeyEventNameTable[id - KeyEventFirstId])
        return std::string(KeyEventNameTable[id - KeyEventFirstId]) + " (" + text + ")";
    return std::string(text) + " (no name)";
}

void ScriptWrites(const char* variable, double value) {
    // %.9g prints up to nine significant digits and drops trailing zeros.
    std::printf("  script: \"%s\" = %.9g\n", variable, value);
    headless::SetNamedVar(variable, value);
}
