// The bridged variables, in the order the panel's contract lists them.
#include "panel_variables.h"
#include "sim_bridge.h"

static const char UnitsNUMBER[] = "NUMBER";
static const char UnitsGALLONS[] = "GALLONS";
static const char UnitsPOUNDS[] = "POUNDS";
static const char UnitsBOOL[] = "BOOL";
static const char UnitsMASK[] = "MASK";
static const char UnitsVOLTS[] = "VOLTS";

#define UNITS_TEXT(units) Units##units
#define ROW(name, units, bit, definition) \
    {name, -1, bit, 0, BridgeRowUndefined, definition, UNITS_TEXT(units)},

BridgeRow MaskedBridgeTable[24] = {
    // Row 0 holds the update mask itself: read and cleared, never defined.
    ROW(UPDATE_MASK_VARIABLE, UPDATE_MASK_UNITS, 0, 0)
    MASKED_BRIDGE_ROWS(ROW)
    {nullptr, 0, 0, 0, 0, 0, nullptr},
};

BridgeRow FrameBridgeTable[5] = {
    FRAME_BRIDGE_ROWS(ROW)
    {nullptr, 0, 0, 0, 0, 0, nullptr},
};
