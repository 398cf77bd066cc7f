// The headless host's state, shared by its service entries and its API.
#pragma once

#include "headless_host.h"

namespace headless {

struct NamedVariable {
    std::string name;
    double value = 0;
    UnitsId lastUnitsWritten = -1;  // units of the last module write
    size_t moduleWrites = 0;
};

struct KeyEventHook {
    void* handler;
    void* userValue;
};

struct HostState {
    std::vector<ServiceCall> calls;
    std::vector<NamedVariable> variables;  // id = index
    std::map<std::string, UnitsId> extraUnits;
    std::map<uint32_t, double> tokens;
    std::vector<KeyEvent> sentKeyEvents;
    std::vector<KeyEventHook> hooks;
    std::map<std::string, std::string> calculatorTexts;
    std::map<std::string, void*> services;
};

HostState& State();
void Record(const ServiceCall& call);
// Every entry of a module's PanelServices table: the allowed ones lead to the
// host's routines, all others to a trap that stops the process.
std::vector<void*> BuildServiceTable(const std::vector<unsigned>& allowedEntries);

}  // namespace headless
