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

// The mask value's exponent, unbiased; it wraps to a large number for
// |value| < 1.
static uint32_t MaskExponent(double value) {
    uint32_t high;
    memcpy(&high, reinterpret_cast<const char*>(&value) + 4, sizeof high);
    return ((high >> 20) & 0x7FF) - 1023;
}

// The mask value truncated toward zero to a signed 64-bit integer, low 32
// bits kept. A value with no 64-bit integer part (NaN, infinities, 2^63 and
// beyond) gives 0, which requests nothing and leaves the mask variable
// alone; so does every value below 1 in magnitude. The exponent alone
// settles all of those, the usual mask of 0 between requests among them.
static uint32_t UpdateMaskFromValue(double value) {
    // Below 2^63 in magnitude, then: -2^63 itself truncates to a number
    // whose low 32 bits are all 0.
    if (MaskExponent(value) > 62) return 0;
    int64_t whole = TruncateTowardZero(value);
    return static_cast<uint32_t>(static_cast<uint64_t>(whole) & 0xFFFFFFFFu);
}

// Everything after the mask's read for a value that may request rows. Kept
// apart so that the usual pass, which ends at the exponent test, pays for
// nothing else.
static __attribute__((noinline)) void PushRequestedRows(BridgeRow* table, double maskValue) {
    uint32_t mask = UpdateMaskFromValue(maskValue);
    if (mask == 0) return;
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

void PushMaskedRows(BridgeRow* table) {
    BridgeRow* maskRow = table;
    if (!ResolveBridgeRow(maskRow)) return;
    const double value = GetNamedVarValue(maskRow->varId, maskRow->unitsId);
    if (MaskExponent(value) <= 62) PushRequestedRows(table, value);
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
