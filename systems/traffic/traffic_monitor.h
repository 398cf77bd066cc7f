// Module-wide state and operations of the traffic monitor, the work of the
// gauge "TrafficInfo". All of it is shared by every instance of the gauge.
#pragma once

#include "../systems_module.h"
#include "traffic_info.h"

// One aircraft's position as read from the traffic service.
struct AircraftFix {
    double latitude;           // degrees, north positive
    double longitude;          // degrees, east positive
    double altitude;           // metres
    double magneticVariation;  // degrees; 361 when its read failed
};
static_assert(sizeof(AircraftFix) == 32, "AircraftFix");
static_assert(offsetof(AircraftFix, latitude) == 0, "AircraftFix.latitude");
static_assert(offsetof(AircraftFix, longitude) == 8, "AircraftFix.longitude");
static_assert(offsetof(AircraftFix, altitude) == 16, "AircraftFix.altitude");
static_assert(offsetof(AircraftFix, magneticVariation) == 24, "AircraftFix.magneticVariation");

const double UnreadMagneticVariation = 361.0;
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

extern StartState TrafficMonitorState;
extern uint32_t UpdatePeriod;   // value "ATC traffic update" must reach for a scan
extern double SearchRadius;     // metres
extern uint32_t ObjectLimit;    // ids asked for per scan, 2 to 128
extern uint32_t ObjectIds[MaximumObjectLimit];
extern AircraftFix UserFix;
extern AircraftFix TargetFix;

// Named variables; -1 until found.
extern NamedVarId TrafficUpdateVar;  // "ATC traffic update"
extern NamedVarId TrafficStateVar;   // "ATC traffic state"
extern NamedVarId TrafficCountVar;   // "ATC traffic count"
extern NamedVarId TrafficDirVar;     // "ATC traffic dir"
extern NamedVarId TrafficDistVar;    // "ATC traffic dist"
extern NamedVarId TrafficAltVar;     // "ATC traffic alt"

extern TrafficServiceObject* TrafficService;
extern TrafficInfoInterface* TrafficInfo;
extern TrafficUnitsIds TrafficUnits;
extern TrafficSimVarIds TrafficSimVars;

bool ParseDecimal(const char* text, uint32_t* value);
double DegreesToRadians(double x);
double RadiansToDegrees(double x);
void ComputeRangeAndBearing(const AircraftFix& from, const AircraftFix& to, double* bearing,
                            double* distance);

// Start-up: settings, variables and service. False leaves the monitor to be
// disabled by its caller.
bool StartTrafficMonitor(const GaugeRecord* gauge);
void RunTrafficPass();
// ObjectLimit after a scan that returned `returned` ids.
void AdaptObjectLimit(uint32_t returned, bool targetFound);
