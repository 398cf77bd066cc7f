// The demo's scenarios, one per module area, run in table order.
#pragma once

#include <string>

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
