// The modules' named variables as a panel script sees them, built from the
// one list the modules build their own tables from (panel_variables.h).
#pragma once

#include <cstdint>
#include <string>

namespace panelcheck {

enum class VariableRole {
    Sound,           // a gauge writes a command; the module plays it and writes 0 back
    UpdateMask,      // a gauge sets row bits; the module pushes the rows and writes 0
    MaskedRow,       // a gauge writes the value; pushed when its bit is set
    FrameRow,        // pushed on every frame while it holds the floor or more
    TrafficUpdate,   // a gauge creates and raises it; the monitor scans and writes 1
    TrafficOutput,   // the monitor writes it; a gauge creates it and reads it
};

struct ModuleVariable {
    const char* name;
    const char* units;  // as the module reads or writes it
    VariableRole role;
    uint32_t maskBit;   // MaskedRow only
};

// Every variable, in the modules' table order; `count` is set to their number.
const ModuleVariable* ModuleVariables(int* count);
// The variable the host takes `name` for (names ignore case), or null.
const ModuleVariable* FindModuleVariable(const std::string& name);
// The nearest of the modules' variables when `name` is a near miss of one.
const ModuleVariable* NearMissOf(const std::string& name);

// An indexed family of the modules' variables ("ENG ON FIRE:1" and ":2").
struct VariableFamily {
    std::string base;   // "ENG ON FIRE", as the module writes it
    int lowest = 0, highest = 0;
};
// The family `name` looks like ("ENG ON FIRE:3", "Sound primer", "PAYLOAD
// STATION WEIGHT 14") when it is none of the module's own names.
bool LooksLikeFamily(const std::string& name, VariableFamily* family);

// What a name written in a script is to the modules: one of their
// variables (names ignore case), a near miss of one, a look-alike of one of
// their indexed families, or a name of the author's own.
struct NameVerdict {
    enum Kind { Module, NearMiss, FamilyLookAlike, Unrelated } kind = Unrelated;
    const ModuleVariable* variable = nullptr;  // Module: the variable; NearMiss: the one meant
    VariableFamily family;                     // FamilyLookAlike
};
NameVerdict JudgeName(const std::string& name);

// The bits of the update mask that request a row.
uint32_t RowBits();

}  // namespace panelcheck
