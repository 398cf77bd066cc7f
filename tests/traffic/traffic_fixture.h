// The gauge "TrafficInfo" as a panel drives it: the systems module loaded
// afresh in the headless host for every test, with the host's traffic
// service installed and its objects laid out by the test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "headless_host.h"
#include "panel_services.h"
#include "traffic_service.h"

// The six variables through which the gauge talks to the panel's scripts.
extern const char* const UpdateVar;  // "ATC traffic update"
extern const char* const StateVar;   // "ATC traffic state"
extern const char* const CountVar;   // "ATC traffic count"
extern const char* const DirVar;     // "ATC traffic dir"
extern const char* const DistVar;    // "ATC traffic dist"
extern const char* const AltVar;     // "ATC traffic alt"
extern const char* const AllTrafficVars[6];

// An aircraft at a distinct place and altitude (100 m per id), so that the
// altitude written tells which one was picked.
headless::TrafficObject Aircraft(uint32_t id, bool user, bool engineRunning, unsigned failingReads = 0);
headless::TrafficObject User(uint32_t id, unsigned failingReads = 0);
headless::TrafficObject Running(uint32_t id, unsigned failingReads = 0);
headless::TrafficObject EngineOff(uint32_t id, unsigned failingReads = 0);

class TrafficMonitorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Unloads and loads the module again with a fresh host: every module
    // static starts over.
    void Reload();
    // Creates "TrafficInfo" (null: without parameter text).
    GaugeRecord* Gauge(const char* parameters = nullptr);
    // Creates all six variables at 0 and runs the start-up pass with the
    // update variable short of due; then forgets every call so far.
    void Start(const char* parameters = nullptr, double period = 128);
    // One pass with "ATC traffic update" at the period given to Start.
    void Scan(int32_t message = ServicePreUpdate);
    void Pass(int32_t message = ServicePreUpdate);
    void ClearAllCalls();

    // Ids whose user flag the last scans read, in order.
    std::vector<uint32_t> ObjectsExamined() const;
    // The FindObjectsInRadius calls so far.
    std::vector<headless::TrafficCall> Searches() const;

    headless::Module module;
    GaugeRecord* gauge = nullptr;
    double updatePeriod = 128;
};
