// Host token values of the aircraft the systems module is made for: two
// engines and the six fuel tank capacities that its tables describe.
#pragma once

#include "headless_host.h"

struct AircraftToken {
    uint32_t token;
    double value;
};

const AircraftToken MatchingAircraft[] = {
    {267, 2}, {93, 1}, {292, 200}, {298, 200}, {294, 195},
    {300, 195}, {296, 410}, {302, 410}, {290, 0}, {384, 0},
};

inline void SetMatchingAircraft() {
    for (const AircraftToken& t : MatchingAircraft) headless::SetToken(t.token, t.value);
}
