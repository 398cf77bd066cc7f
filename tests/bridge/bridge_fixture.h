// The bridge as a panel drives it: the module loaded afresh for every test,
// the aircraft matching, "Main" created, named variables written by the
// "script", update messages and frame records sent, and the SimConnect fake's
// log read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "simconnect_api.h"

// One bridged variable as the panel scripts know it.
struct ExpectedRow {
    const char* name;     // named variable and simulator variable
    const char* units;    // units of both
    uint32_t maskBit;     // update-mask bit; 0 for frame rows
    DWORD definitionId;   // SimConnect data definition
};

extern const char* const MaskVariable;
extern const ExpectedRow MaskedRows[22];
extern const ExpectedRow FrameRows[4];

// A distinct value per row, so that a push of the wrong variable shows.
double RowValue(DWORD definitionId);
uint64_t BitsOf(double value);
std::string Hex(uint32_t value);

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Message 6 on a matching aircraft: start-up and, in the same call, the
    // first pass.
    void StartModule();
    void Pass() { headless::SendServiceMessage(main, ServicePostUpdate); }
    void Frame() { ASSERT_TRUE(fakes::DeliverSimConnectRecord(SimConnectRecvIdEventFrame)) << "no dispatch handler installed"; }
    void SetAllRowVariables();

    // Forget what has been seen so far: the service log is cleared and the
    // SimConnect log is read from here on.
    void Mark();
    std::vector<FakeSimConnectCall> NewSimConnectCalls(const char* function = nullptr);
    std::vector<DWORD> NewPushedDefinitions();
    HANDLE Connection();

    // Checks every argument of a push of this row with this value.
    void ExpectPush(const FakeSimConnectCall& call, DWORD definitionId, double value);

    headless::Module module;
    GaugeRecord* main = nullptr;
    size_t simConnectMark = 0;
};
