// Distance and magnetic bearing from the user's aircraft to the target, as
// written to "ATC traffic dist" and "ATC traffic dir".
#include <cmath>

#include "traffic_fixture.h"

using namespace headless;

namespace {

// At tests for NaN, so this value marks a place whose variation read fails rather than a
// variation.
const double Unread = std::nan("");  // magnetic variation whose read fails

struct Place {
    double latitude;
    double longitude;
    double magneticVariation;  // Unread: the read fails
};

// The object keeps Aircraft's running engine and id-based altitude; only its position and
// variation are replaced.
TrafficObject At(uint32_t id, bool user, const Place& place) {
    TrafficObject object = Aircraft(id, user, true);
    object.latitude = place.latitude;
    object.longitude = place.longitude;
    // The failing-read bit is set while Aircraft's variation of 2 stays in place, so the read
    // fails even though a value exists.
    if (std::isnan(place.magneticVariation))
        object.failingReads |= ReadMagneticVariation;
    else
        object.magneticVariation = place.magneticVariation;
    return object;
}

struct GeometryCase {
    const char* name;
    Place user;
    Place target;
    double bearing;   // degrees, to four decimals
    double distance;  // nautical miles, to four decimals
};

// The correction is the mean of both variations, with an unread user taken as 0 and an unread
// target taking the user's. Example: variations 90 and 100 give 95, and east (90) minus 95 wraps
// to 355. Variations -270 and -270 give 90 + 270 = 360, which stays 360 rather than becoming 0.
// One degree along the equator or a meridian is 60 nautical miles.
const GeometryCase GeometryCases[] = {
    {"one degree north-east", {0, 0, 0}, {1, 1, 0}, 44.9985, 84.8507},
    {"one degree north-east, variation 10", {0, 0, 10}, {1, 1, 10}, 34.9985, 84.8507},
    {"one degree east on the equator", {0, 0, 0}, {0, 1, 0}, 90, 60},
    {"one degree west on the equator", {0, 0, 0}, {0, -1, 0}, 270, 60},
    {"one degree north", {0, 0, 0}, {1, 0, 0}, 0, 60},
    {"one degree south", {0, 0, 0}, {-1, 0, 0}, 180, 60},
    {"same place: no bearing and no correction", {10, 20, 10}, {10, 20, 30}, 0, 0},
    {"below 0 wraps once: 90 - 95", {0, 0, 90}, {0, 1, 100}, 355, 60},
    {"above 360 wraps once: 270 + 100", {0, 0, -100}, {0, -1, -100}, 10, 60},
    {"360 stays 360", {0, 0, -270}, {0, 1, -270}, 360, 60},
    {"user's variation unread: taken as 0", {0, 0, Unread}, {0, 1, 10}, 85, 60},
    {"target's variation unread: takes the user's", {0, 0, 10}, {0, 1, Unread}, 80, 60},
    {"neither variation read", {0, 0, Unread}, {0, 1, Unread}, 90, 60},
    {"user's unread, target's negative", {0, 0, Unread}, {0, 1, -20}, 100, 60},
};

TEST_F(TrafficMonitorTest, BearingAndDistanceToTheTarget) {
    for (const GeometryCase& c : GeometryCases) {
        SCOPED_TRACE(c.name);
        // Each case reloads the module, so no limit or fix carries over from the case before.
        Reload();
        SetTrafficObjects({At(1, true, c.user), At(2, false, c.target)});
        Start();
        Scan();
        // A target must be found (state 1) before dir and dist mean anything. The tolerance of
        // 0.00005 matches the table's four decimals.
        ASSERT_EQ(1.0, NamedVar(StateVar));
        EXPECT_NEAR(c.bearing, NamedVar(DirVar), 0.00005);
        EXPECT_NEAR(c.distance, NamedVar(DistVar), 0.00005);
    }
}

// On (almost) one meridian rounding can take the north-south share of the
// distance just past 1; the bearing must still come out as north or south.
TEST_F(TrafficMonitorTest, BearingAlongAMeridianIsNorthOrSouthNeverNaN) {
    const double latitudes[] = {-60, -12.5, 0, 0.1, 33.3, 47.25, 51.5, 89};
    const double offsets[] = {0.001, 0.01, 0.1, 0.3, 0.7, 1.3};
    // Offsets of 1e-13 degrees put the target a hair east or west of the user's meridian as well
    // as exactly on it.
    const double longitudeOffsets[] = {0, 1e-13, -1e-13};
    for (double latitude : latitudes) {
        for (double offset : offsets) {
            for (double longitudeOffset : longitudeOffsets) {
                for (double direction : {1.0, -1.0}) {
                    Place user = {latitude, 7.25, 0};
                    Place target = {latitude + direction * offset, 7.25 + longitudeOffset, 0};
                    SCOPED_TRACE(::testing::Message() << "from " << latitude << " to " << target.latitude
                                                      << ", longitude offset " << longitudeOffset);
                    Reload();
                    SetTrafficObjects({At(1, true, user), At(2, false, target)});
                    Start();
                    Scan();
                    double bearing = NamedVar(DirVar);
                    ASSERT_FALSE(std::isnan(bearing));
                    // Due north may come out just above 0 or just under 360, so either side is
                    // accepted.
                    if (direction > 0)
                        EXPECT_TRUE(bearing < 0.001 || bearing > 359.999) << bearing;
                    else
                        EXPECT_NEAR(180, bearing, 0.001);
                    // Along a meridian each degree is 60 nautical miles: an offset of 0.3 expects
                    // 18.
                    EXPECT_NEAR(offset * 60, NamedVar(DistVar), 0.00005);
                }
            }
        }
    }
}

}  // namespace
