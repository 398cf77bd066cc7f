// Variables, tokens, key events, texts and services of the headless host.
#include <cmath>

#include "host_state.h"
#include "panel_services.h"

// The counter has static storage and starts at zero, so the first number handed out is 1.
// ResetHost only replaces HostState and leaves this counter alone, so sequence numbers keep rising
// across resets.
extern "C" __declspec(dllexport) uint32_t HeadlessNextSequence() {
    static uint32_t last;
    return ++last;
}

namespace headless {

HostState& State() {
    static HostState state;
    return state;
}

// The call is copied into the log first and then stamped, so whatever sequence the caller put in
// is ignored and each record gets the next number.
void Record(const ServiceCall& call) {
    State().calls.push_back(call);
    State().calls.back().sequence = NextSequence();
}

uint32_t NextSequence() { return HeadlessNextSequence(); }
const std::vector<ServiceCall>& Calls() { return State().calls; }
void ClearCalls() { State().calls.clear(); }

size_t CountCalls(unsigned entry) {
    size_t count = 0;
    // The comparison adds 1 for each match and 0 otherwise.
    for (const auto& call : State().calls) count += call.entry == entry;
    return count;
}

size_t CountCalls(unsigned entry, const std::string& text) {
    size_t count = 0;
    for (const auto& call : State().calls) count += call.entry == entry && call.text == text;
    return count;
}

// This is a linear search that stops at the first match. Names stay unique because SetNamedVar
// updates an existing entry instead of appending a second one.
static NamedVariable* Find(const std::string& name) {
    for (auto& var : State().variables)
        if (var.name == name) return &var;
    return nullptr;
}

// HostFindNamedVar only looks names up and never creates them, so a test must set a name here
// before a module can find it. Host writes leave lastUnitsWritten and moduleWrites unchanged.
void SetNamedVar(const std::string& name, double value) {
    if (NamedVariable* var = Find(name)) {
        var->value = value;
        return;
    }
    NamedVariable var;
    var.name = name;
    var.value = value;
    State().variables.push_back(var);
}

double NamedVar(const std::string& name) {
    NamedVariable* var = Find(name);
    // An unknown name answers NaN, so it cannot be mistaken for any stored value, including 0.
    return var ? var->value : std::nan("");
}

NamedVarId NamedVarIdOf(const std::string& name) {
    NamedVariable* var = Find(name);
    // The id is the entry's index in variables. Entries are only ever appended, so an id stays
    // valid until ResetHost.
    return var ? static_cast<NamedVarId>(var - State().variables.data()) : -1;
}

UnitsId LastUnitsWritten(const std::string& name) {
    NamedVariable* var = Find(name);
    return var ? var->lastUnitsWritten : -1;
}

size_t WritesTo(const std::string& name) {
    NamedVariable* var = Find(name);
    return var ? var->moduleWrites : 0;
}

UnitsId UnitsIdOf(const std::string& unitsName) {
    // The fixed names get ids 1 to 10 in the order they are listed, so "GALLONS" gives 3. The
    // match is exact and case-sensitive.
    static const char* const known[] = {"ENUM", "NUMBER", "GALLONS", "POUNDS", "BOOL", "MASK",
                                        "VOLTS", "METERS", "DEGREES", "NMILES"};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
        if (unitsName == known[i]) return static_cast<UnitsId>(i + 1);
    auto& extra = State().extraUnits;
    auto found = extra.find(unitsName);
    if (found != extra.end()) return found->second;
    // Any other name gets 100 plus the number of extra names seen before it: the first gets 100
    // and the second 101. A repeated name keeps its first id until ResetHost clears extraUnits.
    UnitsId id = static_cast<UnitsId>(100 + extra.size());
    extra[unitsName] = id;
    return id;
}

void SetToken(uint32_t token, double value) { State().tokens[token] = value; }

const std::vector<KeyEvent>& SentKeyEvents() { return State().sentKeyEvents; }

void ProcessKeyEvent(uint32_t id, uint32_t value) {
    // A hook may remove itself while it runs.
    std::vector<KeyEventHook> hooks = State().hooks;
    // Because the loop runs over a copy, a hook added during dispatch is first called on the next
    // event, and a hook removed during dispatch still receives this one.
    for (const auto& hook : hooks)
        reinterpret_cast<KeyEventHandler>(hook.handler)(id, value, hook.userValue);
}

size_t KeyEventHookCount() { return State().hooks.size(); }

void SetCalculatorText(const std::string& expression, const char* text) {
    // A null text removes the entry, so HostRunCalculatorCode answers null for that expression
    // again.
    if (text)
        State().calculatorTexts[expression] = text;
    else
        State().calculatorTexts.erase(expression);
}

// Registering a name that already exists replaces the earlier object.
void RegisterService(const std::string& name, void* object) { State().services[name] = object; }

// This drops the call log, variables, units, tokens, hooks, texts and registered services all at
// once, so InstallTrafficService must run again afterwards.
void ResetHost() { State() = HostState(); }

}  // namespace headless
