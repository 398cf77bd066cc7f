// The traffic monitor in the headless host: a user aircraft and traffic laid
// out in the host's traffic service, a panel script's counter raising
// "ATC traffic update" once per cycle, and the variables the gauge writes.
#include <cstdio>

#include "demo_names.h"
#include "demo_scenarios.h"
#include "headless_host.h"
#include "panel_services.h"
#include "panel_variables.h"
#include "traffic_service.h"

namespace {

using namespace headless;

// Each TRAFFIC_OUTPUTS entry expands to its name alone, so the array holds the update and state
// variables followed by each output's name in the macro's order.
#define TRAFFIC_OUTPUT_NAME(name, units) name,
const char* const TrafficVars[] = {TRAFFIC_UPDATE_VARIABLE, TRAFFIC_STATE_VARIABLE, TRAFFIC_OUTPUTS(TRAFFIC_OUTPUT_NAME)};
#undef TRAFFIC_OUTPUT_NAME

// Sets only the fields given here; every other TrafficObject field keeps its default-constructed
// value.
TrafficObject Plane(uint32_t id, bool user, bool engine, double latitude, double longitude,
                    double altitude, double magneticVariation) {
    TrafficObject plane;
    plane.id = id;
    plane.user = user;
    plane.engineRunning = engine;
    plane.latitude = latitude;
    plane.longitude = longitude;
    plane.altitude = altitude;
    plane.magneticVariation = magneticVariation;
    return plane;
}

void ShowTraffic(const std::vector<TrafficObject>& objects) {
    for (const TrafficObject& o : objects)
        std::printf("  object %u: %-5s engine %-3s lat %8.4f lon %8.4f alt %6.0f m magvar %5.1f\n", o.id,
                    o.user ? "user" : "other", o.engineRunning ? "on" : "off", o.latitude, o.longitude,
                    o.altitude, o.magneticVariation);
}

void ShowOutputs() {
    std::printf("  state %.0f  count %.0f  dir %.4f deg  dist %.4f nm  alt %.1f m  (update %.0f)\n",
                NamedVar("ATC traffic state"), NamedVar("ATC traffic count"), NamedVar("ATC traffic dir"),
                NamedVar("ATC traffic dist"), NamedVar("ATC traffic alt"), NamedVar("ATC traffic update"));
}

// Walks the whole record and keeps the last FindObjectsInRadius call, or returns nullptr when
// there is none.
const TrafficCall* LastSearch() {
    const TrafficCall* last = nullptr;
    for (const TrafficCall& call : TrafficCalls())
        if (call.slot == SlotFindObjectsInRadius) last = &call;
    return last;
}

// Panel cycles until the gauge has scanned: the script adds 1 to the update
// variable each cycle, the host sends messages 6 and 10.
void RunUntilScan(GaugeRecord* gauge) {
    // The search count before the loop is the mark: the first cycle after which the count has
    // grown is taken as the scan.
    size_t before = CountTrafficCalls(SlotFindObjectsInRadius);
    for (int cycle = 1; cycle <= 200; ++cycle) {
        // Adds one to the update variable each cycle, as the script does, then sends messages 6
        // and 10 as one panel cycle.
        SetNamedVar("ATC traffic update", NamedVar("ATC traffic update") + 1);
        SendServiceMessage(gauge, ServicePreUpdate);
        SendServiceMessage(gauge, ServicePostUpdate);
        if (CountTrafficCalls(SlotFindObjectsInRadius) == before) continue;
        // This is not null here, because the count grew, so at least one search is recorded.
        const TrafficCall* search = LastSearch();
        std::printf("  scan after %d cycles: FindObjectsInRadius(%.1f m, at most %u) -> %u ids\n", cycle,
                    search->radius, search->maximum, search->result);
        return;
    }
    // After 200 cycles without a search, the scenario goes on and prints the outputs as they
    // stand.
    std::printf("  no scan in 200 cycles\n");
}

}  // namespace

bool DemoTrafficMonitor(const std::string& moduleFolder) {
    ResetHost();
    InstallTrafficService();
    Module module;
    if (!LoadDemoModule(moduleFolder, "Varnek_Q7T2.dll", SystemsModuleEntries, &module)) return false;
    std::printf("the script creates the gauge's variables before its first update:\n");
    // The variables exist at 0 before the gauge is created, as a script creates them before the
    // first update.
    for (const char* name : TrafficVars) ScriptWrites(name, 0);
    std::printf("  and then adds 1 to \"ATC traffic update\" on every panel cycle\n");
    // The parameter "32025" is printed as update period 32 and radius 25 nm.
    GaugeRecord* gauge = CreateGauge(module, "TrafficInfo", "32025");
    std::printf("gauge \"TrafficInfo\" with parameter \"32025\": update period 32, radius 25 nm\n");

    // Order matters: the service lists the objects in this order, so the parked aircraft 101 comes
    // before the user.
    std::vector<TrafficObject> traffic = {
        Plane(101, false, false, 47.4580, 8.5560, 432, 2.5),  // parked, engine off
        Plane(102, true, true, 47.4647, 8.5492, 1500, 2.5),   // the user's aircraft
        Plane(103, false, true, 47.5500, 8.7000, 2400, 2.7),  // running, north-east
        Plane(104, false, true, 47.3000, 8.4000, 3000, 2.3),  // examined only if needed
    };
    SetTrafficObjects(traffic);
    std::printf("traffic laid out in the host's traffic service, in the order it lists them:\n");
    ShowTraffic(traffic);
    RunUntilScan(gauge);
    ShowOutputs();

    std::printf("aircraft 103 moves south-west of the user:\n");
    // traffic[2] is aircraft 103, and the whole list is set again so the service lists the moved
    // aircraft.
    traffic[2] = Plane(103, false, true, 47.4000, 8.4500, 1800, 2.7);
    SetTrafficObjects(traffic);
    RunUntilScan(gauge);
    ShowOutputs();

    std::printf("the traffic flag is raised: the engine test is lifted, so the parked aircraft\n"
                "listed before the user is the target now, with state 2:\n");
    // The scan after raising the flag shows what the printed note describes: the parked aircraft
    // as target, with state 2.
    SetTrafficFlag(1);
    RunUntilScan(gauge);
    ShowOutputs();

    std::printf("only the user and a parked aircraft remain (flag down): no target; dir, dist and alt kept\n");
    SetTrafficFlag(0);
    // Only the parked aircraft and the user remain, and the flag is lowered again.
    SetTrafficObjects({traffic[0], traffic[1]});
    RunUntilScan(gauge);
    ShowOutputs();

    // These are totals read from the host's record, which covers the four scans above, not counts
    // for one scan.
    std::printf("service calls over four scans: LookupUnits %u, LookupSimVar %u, RequestInterface %u, "
                "FindObjectsInRadius %u, GetObjectValue %u; panel GetRegisteredService %u\n",
                unsigned(CountTrafficCalls(SlotLookupUnits)), unsigned(CountTrafficCalls(SlotLookupSimVar)),
                unsigned(CountTrafficCalls(SlotRequestInterface)),
                unsigned(CountTrafficCalls(SlotFindObjectsInRadius)),
                unsigned(CountTrafficCalls(SlotGetObjectValue)),
                unsigned(CountCalls(EntryGetRegisteredService)));
    UnloadModule(&module);
    // Returns true once the module has loaded, even when a scan never happened.
    return true;
}
