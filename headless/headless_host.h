// A headless stand-in for the simulator's panel system. It loads a gauge
// module the way the host does (ImportTable and Linkage by ordinal, the
// PanelServices table, init, gauges, service messages, deinit) and offers the
// panel services that the modules call, recording every call so that tests
// and the demo can see what a module did.
//
// One host state per process; tests call ResetHost() between cases.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gauge_interface.h"

namespace headless {

// ---- panel service calls, as recorded -------------------------------------
struct ServiceCall {
    unsigned entry;       // PanelServices entry number
    std::string text;     // name, units name, expression or service name
    int32_t id = 0;       // variable id, key event id, token number
    int32_t units = 0;    // units id
    double value = 0;     // value written or read
    uint32_t word = 0;    // second 32-bit argument (key event value, element value)
    const void* pointer = nullptr;  // element, token record or hook routine
    uint32_t sequence = 0;          // place among all recorded calls, host and fakes
};
const std::vector<ServiceCall>& Calls();
// Numbers every call the host and the fakes record, in the order they came,
// so that a test can order calls across them. The fakes find it as the
// program's export "HeadlessNextSequence".
uint32_t NextSequence();
size_t CountCalls(unsigned entry);
size_t CountCalls(unsigned entry, const std::string& text);
void ClearCalls();

// ---- named variables -------------------------------------------------------
// Created when written, found by name. Values are kept as written; a read in
// any units returns the stored number (the tests choose matching units).
void SetNamedVar(const std::string& name, double value);
double NamedVar(const std::string& name);          // NaN when absent
NamedVarId NamedVarIdOf(const std::string& name);  // -1 when absent
UnitsId LastUnitsWritten(const std::string& name); // -1 when never written by a module
size_t WritesTo(const std::string& name);          // SetNamedVarValue calls on it
// Fixed ids of the units names the modules use; others get ids from 100 on.
UnitsId UnitsIdOf(const std::string& unitsName);

// ---- token variables -------------------------------------------------------
void SetToken(uint32_t token, double value);  // unset tokens read 0.0

// ---- key events ------------------------------------------------------------
struct KeyEvent {
    uint32_t id;
    uint32_t value;
};
const std::vector<KeyEvent>& SentKeyEvents();  // sent by modules
// The host processes a key event: every installed hook sees it.
void ProcessKeyEvent(uint32_t id, uint32_t value);
size_t KeyEventHookCount();

// ---- calculator string expressions ---------------------------------------
// An expression never set yields a null text.
void SetCalculatorText(const std::string& expression, const char* text);

// ---- registered services ---------------------------------------------------
void RegisterService(const std::string& name, void* object);

// ---- modules ---------------------------------------------------------------
// Panel service entries each module may call; any other entry fails loudly.
extern const std::vector<unsigned> SystemsModuleEntries;
extern const std::vector<unsigned> RecorderModuleEntries;

struct Module {
    HMODULE handle = nullptr;
    ImportTableRecord* importTable = nullptr;
    uint32_t* linkage = nullptr;         // the Linkage record, as words
    std::vector<GaugeRecord*> gauges;    // the gauge list, in order
    std::shared_ptr<std::vector<void*>> services;  // the headless host's table, when it offers its own
    std::string error;                   // why a load failed
    DWORD systemError = 0;               // the system's error when the library did not load
};

// What a load offers the module, and what happens on the way.
struct LoadOptions {
    // The PanelServices table stored into the module's ImportTable, which
    // must live as long as the module. Null: the headless host's own, with
    // the entries `allowedEntries` names.
    void** services = nullptr;
    std::vector<unsigned> allowedEntries;
    // Runs as soon as the library is loaded, before anything of it is read
    // or called (it may rewrite the module's imports). False stops the load
    // and frees the library; `why` then becomes the error.
    std::function<bool(HMODULE library, std::string* why)> beforeInit;
    // The host calls init at once; false leaves that to InitModule.
    bool init = true;
};

// Loads by path, checks the ids of ImportTable and Linkage, stores the
// services table, walks the gauge list and calls init. A narrow path is in
// the system's ANSI code page; a wide one reaches folders in any script.
bool LoadModule(const std::string& path, const LoadOptions& options, Module* module);
bool LoadModule(const std::wstring& path, const LoadOptions& options, Module* module);
// The same with the headless host's own services table.
bool LoadModule(const std::string& path, const std::vector<unsigned>& allowedEntries, Module* module);
// The module's init and deinit routines, called as the host calls them.
void InitModule(const Module& module);
void DeinitModule(const Module& module);
// Calls deinit and unloads; the next load starts with fresh module statics.
void UnloadModule(Module* module);
// Unloads without calling deinit.
void ReleaseModule(Module* module);
GaugeRecord* FindGauge(const Module& module, const std::string& name);

// Creates an instance of a gauge: the parameter text (null for none) is
// stored into the record's parameter field, as the host does.
GaugeRecord* CreateGauge(Module& module, const std::string& name, const char* parameters = nullptr);
void SendServiceMessage(GaugeRecord* gauge, int32_t message, uint32_t extra = 0);

// The seven element-list routines of a gauge, called as the host calls them.
void CallQuery(GaugeRecord* gauge);
void CallInstall(GaugeRecord* gauge, uint32_t value);
void CallInitialize(GaugeRecord* gauge);
void CallUpdate(GaugeRecord* gauge);
void CallGenerate(GaugeRecord* gauge, uint32_t value);
void CallDraw(GaugeRecord* gauge);
void CallKill(GaugeRecord* gauge);

// ---- the host's main window (class "FS98MAIN") ------------------------------
// Needs the null graphics driver of the test prefix where there is no display.
HWND CreateHostWindow();
void DestroyHostWindow(HWND window);  // and unregisters its class

// Forgets all variables, tokens, events, texts, services and calls.
void ResetHost();

}  // namespace headless
