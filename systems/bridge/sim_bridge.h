// The sim-variable bridge: named variables copied into the simulator
// variables of the same name through SimConnect, on request (the update
// mask) or on every simulator frame.
#pragma once

#include <windows.h>

#include "gauge_interface.h"
#include "imports/simconnect_api.h"

struct BridgeRow {
    const char* varName;    // named variable and simulator variable, same name
    NamedVarId varId;       // -1 until the named variable has been found
    uint32_t maskBit;       // the update-mask bit that requests the row; 0 for none
    UnitsId unitsId;        // id of unitsName, fetched by the definition pass
    HRESULT lastResult;     // last SimConnect result; negative disables the row
    uint32_t definitionId;  // SimConnect data definition; 0 for none
    const char* unitsName;  // units of the named and the simulator variable
};

extern BridgeRow MaskedBridgeTable[24];  // the mask row, 22 rows, terminator
extern BridgeRow FrameBridgeTable[5];    // 4 rows, terminator

void DefineMaskedRows(BridgeRow* table);
void DefineFrameRows(BridgeRow* table);
void PushMaskedRows(BridgeRow* table);
void PushFrameRows(BridgeRow* table);
void CALLBACK OnSimConnectDispatch(SimConnectRecvHeader* record, DWORD size, void* context);
