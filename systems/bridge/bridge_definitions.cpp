// The definition passes, run once at start-up: every row's units id, and one
// data definition of a single 64-bit float per row that has a definition id.
#include "panel_services.h"
#include "sim_bridge.h"
#include "systems_module.h"

// Definition id 0 marks a row that is never defined (the mask row); its
// lastResult keeps the failure it was loaded with.
static void DefineRows(BridgeRow* table) {
    for (BridgeRow* row = table; row->varName; ++row) {
        // The mask row needs its units id too: the masked push reads it.
        row->unitsId = GetUnitsId(row->unitsName);
        if (row->definitionId == 0) continue;
        row->lastResult = SimConnect_AddToDataDefinition(SimConnectHandle, row->definitionId, row->varName,
                                                         row->unitsName, SimConnectDataTypeFloat64, 0.0f,
                                                         SimConnectUnusedDatum);
    }
}

void DefineMaskedRows(BridgeRow* table) { DefineRows(table); }

void DefineFrameRows(BridgeRow* table) { DefineRows(table); }
