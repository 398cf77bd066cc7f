// Calls into the host's PanelServices table. The table's address is read
// from the module's ImportTable at every call: the host may store it at any
// time before it first calls the module.
#pragma once

#include "gauge_interface.h"

extern "C" ImportTableRecord ImportTable;

// Entry numbers of the routines the modules call.
enum PanelServiceEntry : unsigned {
    EntryElementListQuery = 24,
    EntryElementListInstall = 25,
    EntryElementListInitialize = 26,
    EntryElementListUpdate = 27,
    EntryElementListGenerate = 28,
    EntryElementListDraw = 29,
    EntryElementListKill = 31,
    EntrySendKeyEvent = 36,
    EntryReadTokenVar = 40,
    EntryFindNamedVar = 51,
    EntryGetNamedVarValue = 54,
    EntrySetNamedVarValue = 56,
    EntryRunCalculatorCode = 69,
    EntryGetUnitsId = 73,
    EntryGetRegisteredService = 77,
    EntryAddKeyEventHook = 80,
    EntryRemoveKeyEventHook = 81,
};

typedef uint32_t(HOSTCALL* KeyEventHandler)(uint32_t eventId, uint32_t value, void* userValue);

template <typename Routine>
inline Routine PanelService(PanelServiceEntry entry) {
    void** volatile* slot = &ImportTable.services.table;
    return reinterpret_cast<Routine>((*slot)[entry]);
}

inline void ElementListQuery(GaugeElement* top) {
    PanelService<void(HOSTCALL*)(GaugeElement*)>(EntryElementListQuery)(top);
}
inline void ElementListInstall(GaugeElement* top, uint32_t value) {
    PanelService<void(HOSTCALL*)(GaugeElement*, uint32_t)>(EntryElementListInstall)(top, value);
}
inline void ElementListInitialize(GaugeElement* top) {
    PanelService<void(HOSTCALL*)(GaugeElement*)>(EntryElementListInitialize)(top);
}
inline void ElementListUpdate(GaugeElement* top) {
    PanelService<void(HOSTCALL*)(GaugeElement*)>(EntryElementListUpdate)(top);
}
inline void ElementListGenerate(GaugeElement* top, uint32_t value) {
    PanelService<void(HOSTCALL*)(GaugeElement*, uint32_t)>(EntryElementListGenerate)(top, value);
}
inline void ElementListDraw(GaugeElement* top) {
    PanelService<void(HOSTCALL*)(GaugeElement*)>(EntryElementListDraw)(top);
}
inline void ElementListKill(GaugeElement* top) {
    PanelService<void(HOSTCALL*)(GaugeElement*)>(EntryElementListKill)(top);
}
inline void SendKeyEvent(uint32_t eventId, uint32_t value) {
    PanelService<void(HOSTCALL*)(uint32_t, uint32_t)>(EntrySendKeyEvent)(eventId, value);
}
inline void ReadTokenVar(TokenVar* token) {
    PanelService<void(HOSTCALL*)(TokenVar*)>(EntryReadTokenVar)(token);
}
inline NamedVarId FindNamedVar(const char* name) {
    return PanelService<NamedVarId(HOSTCALL*)(const char*)>(EntryFindNamedVar)(name);
}
inline double GetNamedVarValue(NamedVarId id, UnitsId units) {
    return PanelService<double(HOSTCALL*)(NamedVarId, UnitsId)>(EntryGetNamedVarValue)(id, units);
}
inline void SetNamedVarValue(NamedVarId id, double value, UnitsId units) {
    PanelService<void(HOSTCALL*)(NamedVarId, double, UnitsId)>(EntrySetNamedVarValue)(id, value, units);
}
inline void RunCalculatorCode(const char* expression, double* number, int32_t* integer,
                              const char** text) {
    PanelService<void(HOSTCALL*)(const char*, double*, int32_t*, const char**)>(
        EntryRunCalculatorCode)(expression, number, integer, text);
}
inline UnitsId GetUnitsId(const char* unitsName) {
    return PanelService<UnitsId(HOSTCALL*)(const char*)>(EntryGetUnitsId)(unitsName);
}
inline void* GetRegisteredService(const char* name) {
    return PanelService<void*(HOSTCALL*)(const char*)>(EntryGetRegisteredService)(name);
}
inline void AddKeyEventHook(KeyEventHandler handler, void* userValue) {
    PanelService<void(HOSTCALL*)(KeyEventHandler, void*)>(EntryAddKeyEventHook)(handler, userValue);
}
inline void RemoveKeyEventHook(KeyEventHandler handler, void* userValue) {
    PanelService<void(HOSTCALL*)(KeyEventHandler, void*)>(EntryRemoveKeyEventHook)(handler, userValue);
}
