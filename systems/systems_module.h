// Module-wide state of the aircraft systems module that several of its parts
// share. Everything here is zero or null when the module is loaded.
#pragma once

#include <windows.h>

#include "gauge_interface.h"

// Values of ModuleState and of the traffic monitor's state. A start-up runs
// at most once per load; Disabled is final.
enum StartState : int32_t {
    NotStarted = 0,
    Running = 1,
    Disabled = -1,
};

extern HWND HostWindow;        // the host's main window, found at process attach
extern HANDLE SimConnectHandle; // the module's connection; null when none is open
extern UnitsId EnumUnitsId;     // "ENUM", fetched at start-up

void HOSTCALL MainGaugeCallback(GaugeRecord* gauge, int32_t message, uint32_t extra);
void HOSTCALL TrafficGaugeCallback(GaugeRecord* gauge, int32_t message, uint32_t extra);
