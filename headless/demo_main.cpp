// The demo: drives the modules through short scenarios in the headless host
// and prints what they did.
#include <cstdio>
#include <string>

#include "demo_scenarios.h"

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    int failures = 0;
    for (const DemoScenario* scenario = DemoScenarios; scenario->name; ++scenario) {
        std::printf("=== %s ===\n", scenario->name);
        if (!scenario->run(folder)) {
            std::printf("!!! %s did not run to its end\n", scenario->name);
            ++failures;
        }
        std::printf("\n");
    }
    return failures ? 1 : 0;
}
