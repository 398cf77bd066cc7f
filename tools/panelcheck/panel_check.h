// The whole check of one aircraft folder.
#pragma once

#include <string>

#include "findings.h"

namespace panelcheck {

const int ExitClean = 0, ExitErrors = 1, ExitNotRun = 2;

struct CheckOptions {
    std::wstring aircraft;  // the aircraft's folder
    std::wstring gauges;    // the simulator's Gauges folder; "" when not given
};

// Reports every finding; returns the exit status. When it cannot run it says
// why on `why` and returns ExitNotRun.
int CheckAircraft(const CheckOptions& options, Report* report, std::string* why);

}  // namespace panelcheck
