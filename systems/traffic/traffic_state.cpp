// The traffic monitor's module-wide state, fresh at every load of the module.
#include "panel_variables.h"
#include "traffic_monitor.h"

StartState TrafficMonitorState = NotStarted;
uint32_t UpdatePeriod = TRAFFIC_DEFAULT_UPDATE_PERIOD;
// Kept in metres: the default in nautical miles times MetresPerNauticalMile, as TakeParameters
// also computes it.
double SearchRadius = TRAFFIC_DEFAULT_RADIUS_NMILES * MetresPerNauticalMile;
// How many ids each pass asks findObjectsInRadius for; AdaptObjectLimit may change it between
// passes.
uint32_t ObjectLimit = 8;
uint32_t ObjectIds[MaximumObjectLimit];
AircraftFix UserFix;
AircraftFix TargetFix;

// -1 means not found; WriteIfFound skips any output still at -1.
NamedVarId TrafficUpdateVar = -1;
NamedVarId TrafficStateVar = -1;
NamedVarId TrafficCountVar = -1;
NamedVarId TrafficDirVar = -1;
NamedVarId TrafficDistVar = -1;
NamedVarId TrafficAltVar = -1;

TrafficServiceObject* TrafficService;
TrafficInfoInterface* TrafficInfo;
TrafficUnitsIds TrafficUnits;
TrafficSimVarIds TrafficSimVars;
