// Loads the aircraft systems module and shows what the host finds in it.
#include <cstdio>

#include "demo_scenarios.h"
#include "headless_host.h"

bool DemoSystemsFrame(const std::string& moduleFolder) {
    using namespace headless;
    ResetHost();
    Module module;
    if (!LoadDemoModule(moduleFolder, "Varnek_Q7T2.dll", SystemsModuleEntries, &module)) return false;
    // Prints the sixth word of the module's linkage as its version, together with the number of
    // gauges the host found.
    std::printf("loaded Varnek_Q7T2.dll: Linkage version 0x%X, %u gauges\n", module.linkage[5],
                static_cast<unsigned>(module.gauges.size()));
    for (GaugeRecord* gauge : module.gauges)
        std::printf("  gauge \"%s\": %u mm, bitmap %d\n", gauge->name, gauge->sizeMillimetres,
                    (*gauge->elementList)->head.bitmapId);
    UnloadModule(&module);
    std::printf("unloaded\n");
    // Returns true once the module has loaded, whatever was printed.
    return true;
}
