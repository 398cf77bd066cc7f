// The traffic monitor's record of an aircraft's position, and the
// great-circle arithmetic on two of them.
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

void ComputeRangeAndBearing(const AircraftFix& from, const AircraftFix& to, double* bearing,
                            double* distance);
