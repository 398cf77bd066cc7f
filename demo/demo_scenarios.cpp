/*
 * Lists the scenarios the demo runs, in order, and ends the list with a null entry. It also loads
 * a scenario's module and prints the host's error when loading fails.
 */
#include "demo_scenarios.h"

#include <cstdio>

const DemoScenario DemoScenarios[] = {
    {"Varnek_Q7T2: load and gauges", DemoSystemsFrame},
    {"Varnek_Q7T2: a whole life of the module", DemoAircraftLife},
    {"Varnek_Q7T2: cockpit sounds", DemoCockpitSound},
    {"Varnek_Q7T2: sim-variable bridge", DemoBridge},
    {"Varnek_Q7T2: traffic monitor", DemoTrafficMonitor},
    {"Quillet: key event recorder and its panel", DemoKeyEventRecorder},
    {nullptr, nullptr},
};

bool LoadDemoModule(const std::string& moduleFolder, const char* file, const std::vector<unsigned>& entries,
                    headless::Module* module) {
    if (headless::LoadModule(moduleFolder + "\\" + file, entries, module)) return true;
    std::printf("loading %s failed: %s\n", file, module->error.c_str());
    return false;
}
