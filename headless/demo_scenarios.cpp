#include "demo_scenarios.h"

const DemoScenario DemoScenarios[] = {
    {"Varnek_Q7T2: load and gauges", DemoSystemsFrame},
    {"Varnek_Q7T2: cockpit sounds", DemoCockpitSound},
    {nullptr, nullptr},
};
