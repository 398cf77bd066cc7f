// The monitor's one start-up: settings from the gauge's parameter text, the
// pacing variable, and the traffic service with every id the scans need.
#include "panel_services.h"
#include "panel_variables.h"
#include "traffic_monitor.h"

static const char* const TrafficServiceName = "ITrafficInfo";
static const uint32_t ShortestUpdatePeriod = TRAFFIC_SHORTEST_UPDATE_PERIOD;

struct UnitsLookup {
    const char* name;  // units name; null ends the table
    UnitsId* id;       // where the id is kept
};
static const UnitsLookup UnitsLookups[] = {
    {"BOOL", &TrafficUnits.boolUnits},
    {"ENUM", &TrafficUnits.enumUnits},
    {"METERS", &TrafficUnits.metres},
    {"DEGREES", &TrafficUnits.degrees},
    {"NMILES", &TrafficUnits.nauticalMiles},
    {nullptr, nullptr},
};

struct SimVarLookup {
    const char* name;  // simulator variable name; null ends the table
    uint32_t* id;      // where the id is kept
};
static const SimVarLookup SimVarLookups[] = {
    {"PLANE LATITUDE", &TrafficSimVars.latitude},
    {"PLANE LONGITUDE", &TrafficSimVars.longitude},
    {"PLANE ALTITUDE", &TrafficSimVars.altitude},
    {"ENG COMBUSTION", &TrafficSimVars.engineCombustion},
    {"IS USER SIM", &TrafficSimVars.isUserSim},
    {"MAGVAR", &TrafficSimVars.magneticVariation},
    {nullptr, nullptr},
};

// Parameter text: update period × 1000 + radius in nautical miles. A text
// that is not all digits leaves the defaults; a zero period or radius cannot
// work and is refused.
static bool TakeParameters(const char* text) {
    uint32_t value = 0;
    if (!text || !ParseDecimal(text, &value)) return true;
    uint32_t period = value / TRAFFIC_PARAMETER_PERIOD_SCALE;
    uint32_t radiusMiles = value % TRAFFIC_PARAMETER_PERIOD_SCALE;
    if (period == 0 || radiusMiles == 0) return false;
    UpdatePeriod = period < ShortestUpdatePeriod ? ShortestUpdatePeriod : period;
    SearchRadius = radiusMiles * MetresPerNauticalMile;
    return true;
}

bool StartTrafficMonitor(const GaugeRecord* gauge) {
    if (!TakeParameters(gauge->parameters)) return false;

    TrafficUpdateVar = FindNamedVar(TRAFFIC_UPDATE_VARIABLE);
    if (TrafficUpdateVar == -1) return false;

    TrafficService = static_cast<TrafficServiceObject*>(GetRegisteredService(TrafficServiceName));
    if (!TrafficService) return false;
    TrafficInfo = TrafficService->slots->requestInterface(TrafficService, TrafficServiceName);
    if (!TrafficInfo) return false;

    for (const UnitsLookup* units = UnitsLookups; units->name; ++units)
        *units->id = TrafficInfo->slots->lookupUnits(TrafficInfo, units->name);
    for (const SimVarLookup* simVar = SimVarLookups; simVar->name; ++simVar)
        *simVar->id = TrafficInfo->slots->lookupSimVar(TrafficInfo, simVar->name);

    TrafficMonitorState = Running;
    return true;
}
