// The sim-variable bridge: named variables copied into the simulator
// variables of the same name through SimConnect, on request (the update
// mask) or on every simulator frame.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include "gauge_interface.h"
#include "panel_variables.h"
#include "simconnect_api.h"

// One bridged variable. A row whose lastResult is negative is never pushed
// again while the module stays loaded.
struct BridgeRow {
    const char* varName;    // named variable and simulator variable, same name; null ends a table
    NamedVarId varId;       // -1 until the named variable has been found
    uint32_t maskBit;       // the update-mask bit that requests the row; 0 for none
    UnitsId unitsId;        // id of unitsName, fetched by the definition pass
    HRESULT lastResult;     // last SimConnect result; negative disables the row
    uint32_t definitionId;  // SimConnect data definition; 0 for none
    const char* unitsName;  // units of the named and the simulator variable
};
static_assert(sizeof(BridgeRow) == 28, "BridgeRow");
static_assert(offsetof(BridgeRow, varName) == 0, "BridgeRow.varName");
static_assert(offsetof(BridgeRow, varId) == 4, "BridgeRow.varId");
static_assert(offsetof(BridgeRow, maskBit) == 8, "BridgeRow.maskBit");
static_assert(offsetof(BridgeRow, unitsId) == 12, "BridgeRow.unitsId");
static_assert(offsetof(BridgeRow, lastResult) == 16, "BridgeRow.lastResult");
static_assert(offsetof(BridgeRow, definitionId) == 20, "BridgeRow.definitionId");
static_assert(offsetof(BridgeRow, unitsName) == 24, "BridgeRow.unitsName");

// A row that has never been defined counts as failed.
const HRESULT BridgeRowUndefined = static_cast<HRESULT>(0x80004005);

// A script stops the pushing of a frame row by writing a value below this.
const double FramePushFloor = FRAME_PUSH_FLOOR;

extern BridgeRow MaskedBridgeTable[24];  // the mask row, 22 rows, terminator
extern BridgeRow FrameBridgeTable[5];    // 4 rows, terminator

void DefineMaskedRows(BridgeRow* table);
void DefineFrameRows(BridgeRow* table);
void PushMaskedRows(BridgeRow* table);
void PushFrameRows(BridgeRow* table);
void CALLBACK OnSimConnectDispatch(SimConnectRecvHeader* record, DWORD size, void* context);
