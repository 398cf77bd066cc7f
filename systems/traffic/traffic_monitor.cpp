// The gauge "TrafficInfo": its callback starts the traffic monitor on the
// first update pass and, once "ATC traffic update" has reached the update
// period, asks the traffic service for the objects around, picks the user's
// aircraft and one other aircraft, and publishes the other's bearing,
// distance and altitude with a count and a state. The monitor has no
// shut-down step: the service belongs to the host and is never released.
//
// All its state is here, shared by every instance of the gauge and fresh at
// every load of the module.
#include "panel_services.h"
#include "panel_variables.h"
#include "traffic_monitor.h"

const uint32_t MinimumObjectLimit = 2;
const uint32_t MaximumObjectLimit = 128;
const double MetresPerNauticalMile = 1852.0;

// UnitsIds handed out by the traffic service, used with the panel services.
struct TrafficUnitsIds {
    UnitsId boolUnits;     // "BOOL"
    UnitsId enumUnits;     // "ENUM"
    UnitsId metres;        // "METERS"
    UnitsId degrees;       // "DEGREES"
    UnitsId nauticalMiles; // "NMILES"
};

// Simulator variable ids handed out by the traffic service.
struct TrafficSimVarIds {
    uint32_t latitude;          // "PLANE LATITUDE"
    uint32_t longitude;         // "PLANE LONGITUDE"
    uint32_t altitude;          // "PLANE ALTITUDE"
    uint32_t engineCombustion;  // "ENG COMBUSTION", read with index 1
    uint32_t isUserSim;         // "IS USER SIM"
    uint32_t magneticVariation; // "MAGVAR"
};

static StartState TrafficMonitorState = NotStarted;
static uint32_t UpdatePeriod = TRAFFIC_DEFAULT_UPDATE_PERIOD;
static double SearchRadius = TRAFFIC_DEFAULT_RADIUS_NMILES * MetresPerNauticalMile;
static uint32_t ObjectLimit = 8;
static uint32_t ObjectIds[MaximumObjectLimit];
static AircraftFix UserFix;
static AircraftFix TargetFix;
static NamedVarId TrafficUpdateVar = -1;
static NamedVarId TrafficStateVar = -1;
static NamedVarId TrafficCountVar = -1;
static NamedVarId TrafficDirVar = -1;
static NamedVarId TrafficDistVar = -1;
static NamedVarId TrafficAltVar = -1;
static TrafficServiceObject* TrafficService;
static TrafficInfoInterface* TrafficInfo;
static TrafficUnitsIds TrafficUnits;
static TrafficSimVarIds TrafficSimVars;

// ---- start-up ------------------------------------------------------------------
// The gauge's parameter text is a bare run of decimal digits; anything else
// (a sign, a blank, an empty text) counts as no parameter at all.
static bool ParseDecimal(const char* text, uint32_t* value) {
    uint32_t result = 0;  // unsigned, so an over-long text wraps instead of overflowing
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) result = result * 10u + static_cast<uint32_t>(*p - '0');
    *value = result;
    return p != text && *p == '\0';
}

// The monitor's one start-up: settings from the gauge's parameter text, the
// pacing variable, and the traffic service with every id the scans need.
static const char* const TrafficServiceName = TRAFFIC_SERVICE_NAME;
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

static bool StartTrafficMonitor(const GaugeRecord* gauge) {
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

// ---- scans -----------------------------------------------------------------------
// How many ids a scan asks for. Kept small while little traffic is about;
// grown only when a scan came back full without finding a target, since
// then the wanted aircraft may be among those left out.
static void AdaptObjectLimit(uint32_t returned, bool targetFound) {
    if (!targetFound && returned == ObjectLimit) {
        if (ObjectLimit < MaximumObjectLimit) ObjectLimit *= 2;
    } else if (returned < ObjectLimit / 2 && ObjectLimit > MinimumObjectLimit) {
        ObjectLimit /= 2;
    }
}

// Outputs resolved together when "ATC traffic state" is first found; one
// missing then is never looked up again.
struct OutputVariable {
    const char* name;  // named variable; null ends the table
    NamedVarId* id;    // where its id is kept
};
#define OUTPUT_NAME(name, units) name,
static const char* const LateOutputNames[] = {TRAFFIC_OUTPUTS(OUTPUT_NAME)};
static const OutputVariable LateOutputs[] = {
    {LateOutputNames[0], &TrafficCountVar},
    {LateOutputNames[1], &TrafficDirVar},
    {LateOutputNames[2], &TrafficDistVar},
    {LateOutputNames[3], &TrafficAltVar},
    {nullptr, nullptr},
};

// What one walk over the returned ids found.
struct TrafficScan {
    double count;      // objects returned, less those dropped and the user's own
    bool userFound;    // UserFix holds this scan's user aircraft
    bool targetFound;  // TargetFix holds this scan's target
};

static const double MaximumTrafficCount = 8;
static const int32_t ObjectIndex = 0;  // index of a whole-aircraft variable
static const int32_t EngineIndex = 1;  // index of the first engine

static bool ReadObject(uint32_t objectId, uint32_t simVarId, UnitsId units, double* value,
                       int32_t index) {
    return TrafficInfo->slots->getObjectValue(TrafficInfo, objectId, simVarId, units, value, index) != 0;
}

static bool TrafficFlagRaised() { return TrafficInfo->slots->queryTrafficFlag(TrafficInfo) != 0; }

static void WriteIfFound(NamedVarId id, double value, UnitsId units) {
    if (id != -1) SetNamedVarValue(id, value, units);
}

// Position of one object; false when any part of it cannot be read.
static bool ReadFix(uint32_t objectId, AircraftFix* fix) {
    fix->latitude = 0;
    fix->longitude = 0;
    fix->altitude = 0;
    bool read = ReadObject(objectId, TrafficSimVars.latitude, TrafficUnits.degrees, &fix->latitude, ObjectIndex);
    read &= ReadObject(objectId, TrafficSimVars.longitude, TrafficUnits.degrees, &fix->longitude, ObjectIndex);
    read &= ReadObject(objectId, TrafficSimVars.altitude, TrafficUnits.metres, &fix->altitude, ObjectIndex);
    if (!read) return false;
    fix->magneticVariation = 0;
    if (!ReadObject(objectId, TrafficSimVars.magneticVariation, TrafficUnits.degrees,
                    &fix->magneticVariation, ObjectIndex))
        fix->magneticVariation = UnreadMagneticVariation;
    return true;
}

// Walks the ids in the order returned and stops once both the user's
// aircraft and a target are known: the target is the first qualifying other
// aircraft after the user's, or the last one before it.
static TrafficScan WalkObjects(uint32_t returned) {
    TrafficScan scan = {static_cast<double>(returned), false, false};
    for (uint32_t i = 0; i < returned; ++i) {
        uint32_t objectId = ObjectIds[i];
        double user = 0;
        if (!ReadObject(objectId, TrafficSimVars.isUserSim, TrafficUnits.boolUnits, &user, ObjectIndex)) {
            scan.count -= 1;
            continue;
        }
        if (!TrafficFlagRaised() && user == 0) {
            double engine = 0;
            if (!ReadObject(objectId, TrafficSimVars.engineCombustion, TrafficUnits.boolUnits, &engine,
                            EngineIndex) ||
                engine == 0) {
                scan.count -= 1;
                continue;
            }
        }
        AircraftFix fix;
        if (!ReadFix(objectId, &fix)) continue;  // dropped, but still counted
        if (user != 0) {
            UserFix = fix;
            scan.userFound = true;
            scan.count -= 1;
            if (scan.targetFound) break;
        } else {
            TargetFix = fix;
            scan.targetFound = true;
            if (scan.userFound) break;
        }
    }
    return scan;
}

// Publishes bearing, distance and altitude of this scan's target; returns
// the traffic state.
static double PublishTarget() {
    if (UserFix.magneticVariation > 360) UserFix.magneticVariation = 0;
    if (TargetFix.magneticVariation > 360) TargetFix.magneticVariation = UserFix.magneticVariation;
    double bearing = 0;
    double distance = 0;
    ComputeRangeAndBearing(UserFix, TargetFix, &bearing, &distance);
    WriteIfFound(TrafficDirVar, bearing, TrafficUnits.degrees);
    WriteIfFound(TrafficDistVar, distance, TrafficUnits.nauticalMiles);
    WriteIfFound(TrafficAltVar, TargetFix.altitude, TrafficUnits.metres);
    return TrafficFlagRaised() ? 2 : 1;
}

static void RunTrafficPass() {
    double update = GetNamedVarValue(TrafficUpdateVar, TrafficUnits.enumUnits);
    if (static_cast<double>(UpdatePeriod) > update) return;  // a NaN lets the scan run

    if (TrafficStateVar == -1) {
        TrafficStateVar = FindNamedVar(TRAFFIC_STATE_VARIABLE);
        if (TrafficStateVar == -1) {
            SetNamedVarValue(TrafficUpdateVar, 1, TrafficUnits.enumUnits);
            return;
        }
        for (const OutputVariable* output = LateOutputs; output->name; ++output)
            *output->id = FindNamedVar(output->name);
    }

    uint32_t asked = ObjectLimit;
    uint32_t returned =
        TrafficInfo->slots->findObjectsInRadius(TrafficInfo, SearchRadius, asked, ObjectIds);
    // A service may report more ids than it was asked for: only the first
    // `asked` slots of ObjectIds were its to fill, so read no further.
    if (returned > asked) returned = asked;

    TrafficScan scan = WalkObjects(returned);
    double state = 0;
    if (scan.userFound && scan.targetFound) {
        state = PublishTarget();
        if (scan.count < 1) scan.count = 1;
        if (scan.count > MaximumTrafficCount) scan.count = MaximumTrafficCount;
    } else {
        scan.count = 0;
    }
    AdaptObjectLimit(returned, scan.userFound && scan.targetFound);

    WriteIfFound(TrafficCountVar, scan.count, TrafficUnits.enumUnits);
    SetNamedVarValue(TrafficStateVar, state, TrafficUnits.enumUnits);
    SetNamedVarValue(TrafficUpdateVar, 1, TrafficUnits.enumUnits);
}

// ---- the gauge ---------------------------------------------------------------------
// Starts the monitor on the first update pass and runs it on every later one.
void HOSTCALL TrafficGaugeCallback(GaugeRecord* gauge, int32_t message, uint32_t) {
    if (message != ServicePreUpdate && message != ServicePostUpdate) return;
    if (TrafficMonitorState == Disabled) return;
    if (TrafficMonitorState == NotStarted && !StartTrafficMonitor(gauge)) {
        TrafficMonitorState = Disabled;
        return;
    }
    RunTrafficPass();
}
