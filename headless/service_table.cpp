// The PanelServices table that the headless host hands to a module. Only the
// entries a module is known to call are wired; every other one is a trap, so
// that a module that calls an unexpected service fails loudly instead of
// corrupting its stack with a routine of an unknown signature.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host_state.h"
#include "panel_services.h"

namespace headless {
namespace {

// Each of the 100 entries, 0 to 99, gets its own trap, so the message names exactly the entry that
// was called.
const unsigned TableSize = 100;

// Exit code 70 sets these traps apart from the traffic service's 71 and 72. Flushing first makes
// sure the message is written before ExitProcess ends the process.
[[noreturn]] void Trap(unsigned entry) {
    std::fprintf(stderr, "headless host: a module called PanelServices entry %u, which it may not call\n", entry);
    std::fflush(stderr);
    ExitProcess(70);
}

// Each slot number gets its own instantiation, which is how a routine with no parameters still
// knows its entry. Ignoring the caller's arguments does no harm because the trap never returns.
template <unsigned N>
void HOSTCALL TrapEntry() { Trap(N); }

template <unsigned... N>
std::vector<void*> Traps(std::integer_sequence<unsigned, N...>) {
    // The pack expands to TrapEntry<0> through TrapEntry<N-1> in order, so the element at index i
    // traps with entry i.
    return {reinterpret_cast<void*>(&TrapEntry<N>)...};
}

// ---- element lists: recorded, nothing drawn --------------------------------
void RecordElement(unsigned entry, GaugeElement* top, uint32_t value) {
    // The first two members are set to the entry and an empty text. The list head goes into
    // pointer and the extra value into word, which is 0 for routines that take none.
    ServiceCall call{entry, {}};
    call.pointer = top;
    call.word = value;
    Record(call);
}
void HOSTCALL ElementQuery(GaugeElement* top) { RecordElement(EntryElementListQuery, top, 0); }
void HOSTCALL ElementInstall(GaugeElement* top, uint32_t v) { RecordElement(EntryElementListInstall, top, v); }
void HOSTCALL ElementInitialize(GaugeElement* top) { RecordElement(EntryElementListInitialize, top, 0); }
void HOSTCALL ElementUpdate(GaugeElement* top) { RecordElement(EntryElementListUpdate, top, 0); }
void HOSTCALL ElementGenerate(GaugeElement* top, uint32_t v) { RecordElement(EntryElementListGenerate, top, v); }
void HOSTCALL ElementDraw(GaugeElement* top) { RecordElement(EntryElementListDraw, top, 0); }
void HOSTCALL ElementKill(GaugeElement* top) { RecordElement(EntryElementListKill, top, 0); }

// ---- key events -------------------------------------------------------------
void HOSTCALL HostSendKeyEvent(uint32_t id, uint32_t value) {
    // The send is recorded before the hooks run, so any service call a hook makes is logged after
    // it and gets a higher sequence number.
    ServiceCall call{EntrySendKeyEvent, {}};
    call.id = static_cast<int32_t>(id);
    call.word = value;
    Record(call);
    State().sentKeyEvents.push_back({id, value});
    ProcessKeyEvent(id, value);
}

void HOSTCALL HostAddKeyEventHook(void* handler, void* user) {
    ServiceCall call{EntryAddKeyEventHook, {}};
    call.pointer = handler;
    // The user value is stored as an integer in word, next to the handler in pointer.
    call.word = reinterpret_cast<uintptr_t>(user);
    Record(call);
    // Adding the same handler and user pair twice creates two hooks, and each is called per event.
    State().hooks.push_back({handler, user});
}

void HOSTCALL HostRemoveKeyEventHook(void* handler, void* user) {
    ServiceCall call{EntryRemoveKeyEventHook, {}};
    call.pointer = handler;
    call.word = reinterpret_cast<uintptr_t>(user);
    Record(call);
    auto& hooks = State().hooks;
    // Only the first matching pair is removed. An unknown pair is recorded but changes no hook.
    for (size_t i = 0; i < hooks.size(); ++i) {
        if (hooks[i].handler == handler && hooks[i].userValue == user) {
            hooks.erase(hooks.begin() + i);
            break;
        }
    }
}

// ---- tokens -----------------------------------------------------------------
void HOSTCALL HostReadTokenVar(TokenVar* token) {
    ServiceCall call{EntryReadTokenVar, {}};
    call.id = static_cast<int32_t>(token->tokenNumber);
    call.pointer = token;
    auto& tokens = State().tokens;
    auto found = tokens.find(token->tokenNumber);
    // The host fields are overwritten on every read. A token that was never set reads as 0.0.
    token->hostWord1 = 0x7E57;
    token->hostWord2 = 0;
    token->currentValue = found == tokens.end() ? 0.0 : found->second;
    token->hostValue = 0;
    // The record is made after the read so that it logs the value actually handed to the module.
    call.value = token->currentValue;
    Record(call);
}

// ---- named variables ----------------------------------------------------------
NamedVarId HOSTCALL HostFindNamedVar(const char* name) {
    ServiceCall call{EntryFindNamedVar, name ? name : ""};
    // A null name is recorded as empty text and answered with -1. An unknown name also gets -1
    // from NamedVarIdOf.
    call.id = name ? NamedVarIdOf(name) : -1;
    Record(call);
    return call.id;
}

double HOSTCALL HostGetNamedVarValue(NamedVarId id, UnitsId units) {
    auto& vars = State().variables;
    ServiceCall call{EntryGetNamedVarValue, {}};
    call.id = id;
    call.units = units;
    // For an id out of range, text and value keep their ServiceCall defaults, and that default
    // value is returned.
    if (id >= 0 && static_cast<size_t>(id) < vars.size()) {
        call.text = vars[id].name;
        call.value = vars[id].value;
    }
    Record(call);
    return call.value;
}

void HOSTCALL HostSetNamedVarValue(NamedVarId id, double value, UnitsId units) {
    auto& vars = State().variables;
    ServiceCall call{EntrySetNamedVarValue, {}};
    call.id = id;
    call.units = units;
    call.value = value;
    // A write to an id out of range is recorded but changes nothing. A valid write also records
    // the units and counts the write, which WritesTo and LastUnitsWritten report.
    if (id >= 0 && static_cast<size_t>(id) < vars.size()) {
        call.text = vars[id].name;
        vars[id].value = value;
        vars[id].lastUnitsWritten = units;
        ++vars[id].moduleWrites;
    }
    Record(call);
}

UnitsId HOSTCALL HostGetUnitsId(const char* name) {
    ServiceCall call{EntryGetUnitsId, name ? name : ""};
    // Unknown units names receive a new id of 100 or above from UnitsIdOf, so this call can add
    // entries to extraUnits.
    call.units = UnitsIdOf(call.text);
    Record(call);
    return call.units;
}

// ---- calculator and registered services ----------------------------------------
void HOSTCALL HostRunCalculatorCode(const char* expression, double* number, int32_t* integer,
                                    const char** text) {
    // The pointer field records the text output pointer, not the expression.
    ServiceCall call{EntryRunCalculatorCode, expression ? expression : ""};
    call.pointer = text;
    Record(call);
    // No expression is evaluated: the number and integer outputs are always zeroed, and only the
    // text output can carry a value.
    if (number) *number = 0;
    if (integer) *integer = 0;
    if (!text) return;
    auto& texts = State().calculatorTexts;
    auto found = texts.find(call.text);
    *text = found == texts.end() ? nullptr : found->second.c_str();
}

void* HOSTCALL HostGetRegisteredService(const char* name) {
    ServiceCall call{EntryGetRegisteredService, name ? name : ""};
    auto& services = State().services;
    auto found = services.find(call.text);
    // An unregistered name returns null and is still recorded.
    call.pointer = found == services.end() ? nullptr : found->second;
    Record(call);
    // The record keeps a const pointer, so the constness is removed to return the object as
    // registered.
    return const_cast<void*>(call.pointer);
}

// The map is built once, on first use. It maps entry numbers to the routines above and is the only
// source of wired entries.
const std::map<unsigned, void*>& Implemented() {
    static const std::map<unsigned, void*> routines = {
        {EntryElementListQuery, reinterpret_cast<void*>(&ElementQuery)},
        {EntryElementListInstall, reinterpret_cast<void*>(&ElementInstall)},
        {EntryElementListInitialize, reinterpret_cast<void*>(&ElementInitialize)},
        {EntryElementListUpdate, reinterpret_cast<void*>(&ElementUpdate)},
        {EntryElementListGenerate, reinterpret_cast<void*>(&ElementGenerate)},
        {EntryElementListDraw, reinterpret_cast<void*>(&ElementDraw)},
        {EntryElementListKill, reinterpret_cast<void*>(&ElementKill)},
        {EntrySendKeyEvent, reinterpret_cast<void*>(&HostSendKeyEvent)},
        {EntryReadTokenVar, reinterpret_cast<void*>(&HostReadTokenVar)},
        {EntryFindNamedVar, reinterpret_cast<void*>(&HostFindNamedVar)},
        {EntryGetNamedVarValue, reinterpret_cast<void*>(&HostGetNamedVarValue)},
        {EntrySetNamedVarValue, reinterpret_cast<void*>(&HostSetNamedVarValue)},
        {EntryRunCalculatorCode, reinterpret_cast<void*>(&HostRunCalculatorCode)},
        {EntryGetUnitsId, reinterpret_cast<void*>(&HostGetUnitsId)},
        {EntryGetRegisteredService, reinterpret_cast<void*>(&HostGetRegisteredService)},
        {EntryAddKeyEventHook, reinterpret_cast<void*>(&HostAddKeyEventHook)},
        {EntryRemoveKeyEventHook, reinterpret_cast<void*>(&HostRemoveKeyEventHook)},
    };
    return routines;
}

}  // namespace

// Each number in these lists must have a routine in Implemented(), or BuildServiceTable aborts.
const std::vector<unsigned> SystemsModuleEntries = {24, 25, 26, 27, 28, 29, 31, 36, 40, 51, 54, 56, 73, 77};
const std::vector<unsigned> RecorderModuleEntries = {24, 25, 26, 27, 28, 29, 31, 40, 69, 80, 81};

// The table starts out as all traps, and the allowed entries then overwrite theirs. An entry with
// no routine aborts here, when the table is built, instead of trapping when the module calls it.
// Repeated entries are harmless.
std::vector<void*> BuildServiceTable(const std::vector<unsigned>& allowedEntries) {
    std::vector<void*> table = Traps(std::make_integer_sequence<unsigned, TableSize>());
    for (unsigned entry : allowedEntries) {
        auto found = Implemented().find(entry);
        if (found == Implemented().end()) {
            std::fprintf(stderr, "headless host: entry %u has no routine\n", entry);
            std::abort();
        }
        table[entry] = found->second;
    }
    return table;
}

}  // namespace headless
