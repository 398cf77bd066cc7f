// One running pass of the traffic monitor: when "ATC traffic update" has
// reached UpdatePeriod, ask the traffic service for the objects around,
// pick the user's aircraft and one other aircraft, and publish the other's
// bearing, distance and altitude with a count and a state.
#include "panel_services.h"
#include "panel_variables.h"
#include "traffic_monitor.h"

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

void RunTrafficPass() {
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
