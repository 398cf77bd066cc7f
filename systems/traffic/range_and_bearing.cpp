// Great-circle distance (haversine) and magnetic bearing from one aircraft
// to another.
#include <math.h>

#include "traffic_monitor.h"

static double DegreesToRadians(double x) { return x * 0.017453292519943295; }
static double RadiansToDegrees(double x) { return x * 57.29577951308232; }

// 21600 / pi: one minute of arc of a great circle is one nautical mile.
static const double NauticalMilesPerRadian = 6875.493541569878;
// Below this distance the two aircraft count as one point with no bearing.
static const double CoincidentDistance = 0.0001;

void ComputeRangeAndBearing(const AircraftFix& from, const AircraftFix& to, double* bearing,
                            double* distance) {
    double fromLatitude = DegreesToRadians(from.latitude);
    double toLatitude = DegreesToRadians(to.latitude);
    double fromLongitude = DegreesToRadians(from.longitude);
    double toLongitude = DegreesToRadians(to.longitude);
    double deltaLatitude = toLatitude - fromLatitude;
    double deltaLongitude = toLongitude - fromLongitude;

    double halfLatitude = sin(deltaLatitude / 2);
    double halfLongitude = sin(deltaLongitude / 2);
    double a = halfLatitude * halfLatitude +
               cos(fromLatitude) * cos(toLatitude) * halfLongitude * halfLongitude;
    *distance = NauticalMilesPerRadian * asin(sqrt(a));
    if (!(*distance > CoincidentDistance)) {
        *bearing = 0;
        return;
    }

    // North-south share of the distance. On (almost) one meridian rounding
    // can take it just past 1, where asin has no value: clamp it.
    double northSouth = RadiansToDegrees(deltaLatitude) * 60 / *distance;
    if (northSouth > 1) northSouth = 1;
    if (northSouth < -1) northSouth = -1;
    double aboveEastWest = RadiansToDegrees(asin(northSouth));
    double result = deltaLongitude >= 0 ? 90 - aboveEastWest : aboveEastWest + 270;

    result -= (from.magneticVariation + to.magneticVariation) / 2;
    if (result > 360)
        result -= 360;
    else if (result < 0)
        result += 360;
    *bearing = result;
}
