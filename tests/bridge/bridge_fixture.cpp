/*
 * Test fixture that loads the systems module into a fresh headless host for each test, puts a
 * matching aircraft in place and creates the "Main" gauge. The tables list each bridged row's
 * named variable, units, mask bit and SimConnect definition id, and RowValue gives each row its
 * own value. Tests call StartModule, write the row variables, then call Mark before a pass or
 * frame, so that NewSimConnectCalls and NewPushedDefinitions see only the calls made after it.
 * ExpectPush checks one logged push against the connection opened at start-up.
 */
#include "bridge_fixture.h"

#include <cstdio>
#include <cstring>

#include "aircraft.h"
#include "panel_services.h"
#include "test_paths.h"

using namespace headless;
using namespace fakes;

const char* const MaskVariable = "CLIENT UPDATE MASK";

// Definition ids run 1 to 22 in table order, and the masked tests index this table by id minus
// one, so that order must hold.
const ExpectedRow MaskedRows[22] = {
    {"ELECTRICAL BATTERY VOLTAGE", "VOLTS", 0x00000001, 1},
    {"FUEL TANK LEFT MAIN QUANTITY", "GALLONS", 0x00000002, 2},
    {"FUEL TANK RIGHT MAIN QUANTITY", "GALLONS", 0x00000004, 3},
    {"FUEL TANK LEFT AUX QUANTITY", "GALLONS", 0x00000008, 4},
    {"FUEL TANK RIGHT AUX QUANTITY", "GALLONS", 0x00000010, 5},
    {"FUEL TANK LEFT TIP QUANTITY", "GALLONS", 0x00000020, 6},
    {"FUEL TANK RIGHT TIP QUANTITY", "GALLONS", 0x00000040, 7},
    {"ENG ON FIRE:1", "BOOL", 0x00001000, 8},
    {"ENG ON FIRE:2", "BOOL", 0x00002000, 9},
    {"PAYLOAD STATION WEIGHT:1", "POUNDS", 0x00010000, 10},
    {"PAYLOAD STATION WEIGHT:2", "POUNDS", 0x00020000, 11},
    {"PAYLOAD STATION WEIGHT:3", "POUNDS", 0x00040000, 12},
    {"PAYLOAD STATION WEIGHT:4", "POUNDS", 0x00080000, 13},
    {"PAYLOAD STATION WEIGHT:5", "POUNDS", 0x00100000, 14},
    {"PAYLOAD STATION WEIGHT:6", "POUNDS", 0x00200000, 15},
    {"PAYLOAD STATION WEIGHT:7", "POUNDS", 0x00400000, 16},
    {"PAYLOAD STATION WEIGHT:8", "POUNDS", 0x00800000, 17},
    {"PAYLOAD STATION WEIGHT:9", "POUNDS", 0x01000000, 18},
    {"PAYLOAD STATION WEIGHT:10", "POUNDS", 0x02000000, 19},
    {"PAYLOAD STATION WEIGHT:11", "POUNDS", 0x04000000, 20},
    {"PAYLOAD STATION WEIGHT:12", "POUNDS", 0x08000000, 21},
    {"PAYLOAD STATION WEIGHT:13", "POUNDS", 0x10000000, 22},
};

// Frame rows carry no mask bit, and their ids continue from the masked rows, 23 to 26.
const ExpectedRow FrameRows[4] = {
    {"RECIP ENG WASTEGATE POSITION:1", "NUMBER", 0, 23},
    {"RECIP ENG WASTEGATE POSITION:2", "NUMBER", 0, 24},
    {"RECIP ENG STARTER TORQUE:1", "NUMBER", 0, 25},
    {"RECIP ENG STARTER TORQUE:2", "NUMBER", 0, 26},
};

// For example, id 7 gives 70.125, so a push of the wrong row has a different value; 0.125 is exact
// in binary, so the values compare exactly.
double RowValue(DWORD definitionId) { return definitionId * 10.0 + 0.125; }

// Lets values be compared by their bit pattern, so NaN matches itself and -0.0 is told apart from
// 0.0.
uint64_t BitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Always eight hex digits; for example 0x7E gives "0x0000007E".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

void BridgeTest::SetUp() {
    // The host is reset before the load, so no service log or named variable carries over from the
    // last test.
    ResetHost();
    ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
    ASSERT_TRUE(SimConnectFakeLoaded());
    SetMatchingAircraft();
    main = CreateGauge(module, "Main");
    ASSERT_NE(nullptr, main);
}

void BridgeTest::TearDown() { UnloadModule(&module); }

void BridgeTest::StartModule() {
    SendServiceMessage(main, ServicePreUpdate);
    // Start-up opens exactly one SimConnect connection.
    ASSERT_EQ(1, OpenSimConnectConnections()) << "the module did not start";
}

void BridgeTest::SetAllRowVariables() {
    for (const ExpectedRow& row : MaskedRows) SetNamedVar(row.name, RowValue(row.definitionId));
    for (const ExpectedRow& row : FrameRows) SetNamedVar(row.name, RowValue(row.definitionId));
}

void BridgeTest::Mark() {
    ClearCalls();
    // The SimConnect log is not cleared; this index is where later reads begin.
    simConnectMark = SimConnectCalls().size();
}

std::vector<FakeSimConnectCall> BridgeTest::NewSimConnectCalls(const char* function) {
    std::vector<FakeSimConnectCall> all = SimConnectCalls(), picked;
    // A null function name takes every call after the mark.
    for (size_t i = simConnectMark; i < all.size(); ++i)
        if (!function || std::strcmp(function, all[i].function) == 0) picked.push_back(all[i]);
    return picked;
}

std::vector<DWORD> BridgeTest::NewPushedDefinitions() {
    std::vector<DWORD> ids;
    for (const FakeSimConnectCall& call : NewSimConnectCalls("SimConnect_SetDataOnSimObject"))
        ids.push_back(call.definitionId);
    return ids;
}

HANDLE BridgeTest::Connection() {
    std::vector<FakeSimConnectCall> opens = SimConnectCalls("SimConnect_Open");
    // The handle of the first SimConnect_Open in the whole log, whatever the mark; null before
    // start-up.
    return opens.empty() ? nullptr : opens[0].handle;
}

void BridgeTest::ExpectPush(const FakeSimConnectCall& call, DWORD definitionId, double value) {
    SCOPED_TRACE("push of definition " + std::to_string(definitionId));
    EXPECT_EQ(Connection(), call.handle);
    EXPECT_EQ(definitionId, call.definitionId);
    EXPECT_EQ(0u, call.objectId) << "the user's aircraft";
    EXPECT_EQ(0u, call.flags);
    EXPECT_EQ(0u, call.arrayCount);
    // Eight bytes, the size of the one double being pushed.
    EXPECT_EQ(8u, call.unitSize);
    EXPECT_NE(nullptr, call.pointer);
    // Compared by bits, so a pushed NaN matches the expected NaN.
    EXPECT_EQ(BitsOf(value), call.valueBits) << "expected " << value << ", pushed " << call.value;
}
