// The demo's scenarios, one per module area, run in table order.
#pragma once

#include <string>
#include <vector>

#include "headless_host.h"

struct DemoScenario {
    const char* name;
    bool (*run)(const std::string& moduleFolder);
};

bool DemoSystemsFrame(const std::string& moduleFolder);
bool DemoAircraftLife(const std::string& moduleFolder);
bool DemoBridge(const std::string& moduleFolder);
bool DemoKeyEventRecorder(const std::string& moduleFolder);
bool DemoTrafficMonitor(const std::string& moduleFolder);
bool DemoCockpitSound(const std::string& moduleFolder);

extern const DemoScenario DemoScenarios[];

// Loads a module from the demo's module folder; says why when it cannot.
bool LoadDemoModule(const std::string& moduleFolder, const char* file, const std::vector<unsigned>& entries,
                    headless::Module* module);
