/*
 * Defines the variable names and aircraft builders declared in the fixture header, and the
 * fixture's steps. SetUp resets the headless host, installs its traffic service and loads the
 * systems module. Start creates the gauge and runs one pass that only starts the monitor. Scan
 * then sets the update variable to the period so that the next pass is due. The host's call log
 * and the traffic service's call log both accumulate until ClearAllCalls. ObjectsExamined and
 * Searches filter the traffic log after a scan.
 */
#include "traffic_fixture.h"

#include "test_paths.h"

using namespace headless;

const char* const UpdateVar = "ATC traffic update";
const char* const StateVar = "ATC traffic state";
const char* const CountVar = "ATC traffic count";
const char* const DirVar = "ATC traffic dir";
const char* const DistVar = "ATC traffic dist";
const char* const AltVar = "ATC traffic alt";
const char* const AllTrafficVars[6] = {UpdateVar, StateVar, CountVar, DirVar, DistVar, AltVar};

TrafficObject Aircraft(uint32_t id, bool user, bool engineRunning, unsigned failingReads) {
    TrafficObject object;
    object.id = id;
    object.user = user;
    object.engineRunning = engineRunning;
    // Each id gets its own place and altitude: id 2 sits at 45.02, 6.98 and 200 m, so a written
    // altitude of 200 names aircraft 2.
    object.latitude = 45 + 0.01 * id;
    object.longitude = 7 - 0.01 * id;
    object.altitude = 100.0 * id;
    object.magneticVariation = 2;
    object.failingReads = failingReads;
    return object;
}
TrafficObject User(uint32_t id, unsigned failingReads) { return Aircraft(id, true, true, failingReads); }
TrafficObject Running(uint32_t id, unsigned failingReads) { return Aircraft(id, false, true, failingReads); }
TrafficObject EngineOff(uint32_t id, unsigned failingReads) { return Aircraft(id, false, false, failingReads); }

// The service is installed before the module loads. The assertion ends the test with the module's
// own error text if the library fails to load.
void TrafficMonitorTest::SetUp() {
    ResetHost();
    InstallTrafficService();
    ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
}

void TrafficMonitorTest::TearDown() { UnloadModule(&module); }

// SetUp runs again, so the host is reset and the service reinstalled. The gauge pointer belonged
// to the unloaded module and is cleared.
void TrafficMonitorTest::Reload() {
    UnloadModule(&module);
    SetUp();
    gauge = nullptr;
}

GaugeRecord* TrafficMonitorTest::Gauge(const char* parameters) {
    gauge = CreateGauge(module, "TrafficInfo", parameters);
    return gauge;
}

void TrafficMonitorTest::Start(const char* parameters, double period) {
    updatePeriod = period;
    // All six variables exist at 0 before the gauge looks them up. With update at 0 the pass is
    // short of the period, so it starts the monitor but does not scan.
    for (const char* name : AllTrafficVars) SetNamedVar(name, 0);
    ASSERT_NE(nullptr, Gauge(parameters));
    Pass();
    ASSERT_EQ(1u, CountTrafficCalls(SlotRequestInterface)) << "the start-up ran";
    ASSERT_EQ(0u, CountTrafficCalls(SlotFindObjectsInRadius)) << "no scan before the update is due";
    // Both logs are emptied, so later counts in a test cover only what follows start-up.
    ClearAllCalls();
}

void TrafficMonitorTest::Scan(int32_t message) {
    // Update equal to the period makes the pass due; the scan writes the update variable back to
    // 1.
    SetNamedVar(UpdateVar, updatePeriod);
    Pass(message);
}

void TrafficMonitorTest::Pass(int32_t message) { SendServiceMessage(gauge, message); }

void TrafficMonitorTest::ClearAllCalls() {
    ClearCalls();
    ClearTrafficCalls();
}

std::vector<uint32_t> TrafficMonitorTest::ObjectsExamined() const {
    std::vector<uint32_t> ids;
    for (const TrafficCall& call : TrafficCalls())
        if (call.slot == SlotGetObjectValue && call.text == "IS USER SIM") ids.push_back(call.objectId);
    return ids;
}

std::vector<TrafficCall> TrafficMonitorTest::Searches() const {
    std::vector<TrafficCall> searches;
    for (const TrafficCall& call : TrafficCalls())
        if (call.slot == SlotFindObjectsInRadius) searches.push_back(call);
    return searches;
}
