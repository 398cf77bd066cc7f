/*
 * Turns the numbers that the fakes record into names for the demo's printed lines, and prints a
 * script's writes as they go to the host. A data definition gets a name only once the module's
 * AddToDataDefinition calls have been recorded. A key event gets a name only when its id is inside
 * the recorder's name table and the table has an entry for it.
 */
#include "demo_names.h"

#include <cstdio>

#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "key_event_names.h"

std::string SoundBufferName(int buffer) {
    // Buffers 1 to 16 index SoundSlotFiles from 0, so buffer 1 is the first slot; any other number
    // is printed as it is.
    if (buffer >= 1 && buffer <= 16) return std::string("\"") + SoundSlotFiles[buffer - 1].variable + "\"";
    return "buffer " + std::to_string(buffer);
}

std::string DefinitionName(unsigned long definitionId) {
    for (const FakeSimConnectCall& call : fakes::SimConnectCalls("SimConnect_AddToDataDefinition"))
        if (call.definitionId == definitionId) return std::string("\"") + call.text + "\"";
    return "definition " + std::to_string(definitionId);
}

std::string KeyEventName(uint32_t id) {
    char text[16];
    // Sixteen characters hold "0x", eight hex digits and the terminator, so any 32-bit id fits.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    if (id >= KeyEventFirstId && id <= KeyEventLastId && KeyEventNameTable[id - KeyEventFirstId])
        return std::string(KeyEventNameTable[id - KeyEventFirstId]) + " (" + text + ")";
    return std::string(text) + " (no name)";
}

void ScriptWrites(const char* variable, double value) {
    std::printf("  script: \"%s\" = %.9g\n", variable, value);
    headless::SetNamedVar(variable, value);
}
