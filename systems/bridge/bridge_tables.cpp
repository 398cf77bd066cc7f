// The bridged variables. The panel scripts address masked rows by their bit,
// so the bits are fixed: fuel tanks 0x0000007E, engine fires 0x00003000,
// payload stations 0x1FFF0000. Definition ids 1 to 26 are unique across both
// tables.
#include "sim_bridge.h"

static const char UnitsNumber[] = "NUMBER";
static const char UnitsGallons[] = "GALLONS";
static const char UnitsPounds[] = "POUNDS";
static const char UnitsBool[] = "BOOL";

#define ROW(name, bit, definition, units) {name, -1, bit, 0, BridgeRowUndefined, definition, units}

BridgeRow MaskedBridgeTable[24] = {
    // Row 0 holds the update mask itself: read and cleared, never defined.
    ROW("CLIENT UPDATE MASK", 0, 0, "MASK"),
    ROW("ELECTRICAL BATTERY VOLTAGE", 0x00000001, 1, "VOLTS"),
    ROW("FUEL TANK LEFT MAIN QUANTITY", 0x00000002, 2, UnitsGallons),
    ROW("FUEL TANK RIGHT MAIN QUANTITY", 0x00000004, 3, UnitsGallons),
    ROW("FUEL TANK LEFT AUX QUANTITY", 0x00000008, 4, UnitsGallons),
    ROW("FUEL TANK RIGHT AUX QUANTITY", 0x00000010, 5, UnitsGallons),
    ROW("FUEL TANK LEFT TIP QUANTITY", 0x00000020, 6, UnitsGallons),
    ROW("FUEL TANK RIGHT TIP QUANTITY", 0x00000040, 7, UnitsGallons),
    ROW("ENG ON FIRE:1", 0x00001000, 8, UnitsBool),
    ROW("ENG ON FIRE:2", 0x00002000, 9, UnitsBool),
    ROW("PAYLOAD STATION WEIGHT:1", 0x00010000, 10, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:2", 0x00020000, 11, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:3", 0x00040000, 12, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:4", 0x00080000, 13, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:5", 0x00100000, 14, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:6", 0x00200000, 15, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:7", 0x00400000, 16, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:8", 0x00800000, 17, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:9", 0x01000000, 18, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:10", 0x02000000, 19, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:11", 0x04000000, 20, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:12", 0x08000000, 21, UnitsPounds),
    ROW("PAYLOAD STATION WEIGHT:13", 0x10000000, 22, UnitsPounds),
    {nullptr, 0, 0, 0, 0, 0, nullptr},
};

BridgeRow FrameBridgeTable[5] = {
    ROW("RECIP ENG WASTEGATE POSITION:1", 0, 23, UnitsNumber),
    ROW("RECIP ENG WASTEGATE POSITION:2", 0, 24, UnitsNumber),
    ROW("RECIP ENG STARTER TORQUE:1", 0, 25, UnitsNumber),
    ROW("RECIP ENG STARTER TORQUE:2", 0, 26, UnitsNumber),
    {nullptr, 0, 0, 0, 0, 0, nullptr},
};
