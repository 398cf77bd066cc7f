// The push passes: masked rows on request from the "Main" gauge's passes,
// frame rows from SimConnect's dispatch of every frame record.
#include <string.h>

#include "panel_services.h"
#include "sim_bridge.h"
#include "systems_module.h"
#include "truncation.h"

// A lookup that fails is tried again on the row's next push attempt.
static bool ResolveBridgeRow(BridgeRow* row) {
    if (row->varId == -1) row->varId = FindNamedVar(row->varName);
    return row->varId != -1;
}

// The value lives on the stack only for the call: SimConnect copies it.
static void PushBridgeRow(BridgeRow* row, double value) {
    row->lastResult = SimConnect_SetDataOnSimObject(SimConnectHandle, row->definitionId, SimConnectUserObject, 0, 0,
                                                    sizeof value, &value);
}

// The rows a non-zero mask requests. Apart from the mask's read and
// conversion, which most passes end with, so that those pay for nothing else.
static __attribute__((noinline)) void PushRequestedRows(BridgeRow* table, uint32_t mask) {
    BridgeRow* maskRow = table;
    // Consumed before any row is pushed: every bit read here is spent by this
    // pass, whatever happens to its row.
    SetNamedVarValue(maskRow->varId, 0.0, maskRow->unitsId);
    for (BridgeRow* row = table + 1; mask != 0 && row->varName; ++row) {
        if ((row->maskBit & mask) == 0) continue;
        mask &= ~row->maskBit;
        if (row->lastResult < 0) continue;
        if (!ResolveBridgeRow(row)) continue;
        PushBridgeRow(row, GetNamedVarValue(row->varId, row->unitsId));
    }
}

// The mask is the value truncated toward zero to a signed 64-bit integer,
// low 32 bits kept. A value with no 64-bit integer part (NaN, infinities,
// 2^63 and beyond) gives 0, which requests nothing and leaves the mask
// variable alone.
void PushMaskedRows(BridgeRow* table) {
    BridgeRow* maskRow = table;
    if (!ResolveBridgeRow(maskRow)) return;
    const double value = GetNamedVarValue(maskRow->varId, maskRow->unitsId);
    uint32_t bits[2];
    memcpy(bits, &value, sizeof bits);
    const uint32_t mask = TruncatedLowWord(bits[0], bits[1]);
    if (mask != 0) PushRequestedRows(table, mask);
}

void PushFrameRows(BridgeRow* table) {
    for (BridgeRow* row = table; row->varName; ++row) {
        if (row->lastResult < 0) continue;
        if (!ResolveBridgeRow(row)) continue;
        double value = GetNamedVarValue(row->varId, row->unitsId);
        // NaN does not compare below the floor, so it is pushed.
        if (value < FramePushFloor) continue;
        PushBridgeRow(row, value);
    }
}

void CALLBACK OnSimConnectDispatch(SimConnectRecvHeader* record, DWORD size, void*) {
    // The id is the third word: a record too short to hold it is ignored
    // rather than read past its end.
    if (!record || size < sizeof(SimConnectRecvHeader)) return;
    if (record->id == SimConnectRecvIdEventFrame) PushFrameRows(FrameBridgeTable);
}
