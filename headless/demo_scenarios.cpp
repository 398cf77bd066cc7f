/*
 * The demo's scenarios in the order main runs them; the entry with a null name ends the table.
 */
#include "demo_scenarios.h"

const DemoScenario DemoScenarios[] = {
    {"Varnek_Q7T2: load and gauges", DemoSystemsFrame},
    {"Varnek_Q7T2: sim-variable bridge", DemoBridge},
    {"Quillet: key event recorder and its panel", DemoKeyEventRecorder},
    {"Varnek_Q7T2: traffic monitor", DemoTrafficMonitor},
    {"Varnek_Q7T2: cockpit sounds", DemoCockpitSound},
    {nullptr, nullptr},
};
