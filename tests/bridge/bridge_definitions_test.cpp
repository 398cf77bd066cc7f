// The start-up's definition passes: units ids, one data definition per row,
// the "frame" subscription and the dispatch handler, and what a refused
// definition or subscription leaves running.
#include <cstring>

#include "bridge_fixture.h"
#include "panel_services.h"

using namespace headless;
using namespace fakes;

namespace {

using BridgeDefinitions = BridgeTest;

// Checks one recorded AddToDataDefinition call against a row: the same connection, and that row's
// id, name and units.
void ExpectDefinition(const FakeSimConnectCall& call, const ExpectedRow& row, HANDLE connection) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ("SimConnect_AddToDataDefinition", call.function);
    EXPECT_EQ(connection, call.handle);
    EXPECT_EQ(row.definitionId, call.definitionId);
    EXPECT_STREQ(row.name, call.text);
    EXPECT_STREQ(row.units, call.units);
    EXPECT_EQ(4u, call.datumType) << "one 64-bit float";
    // Epsilon is compared by its 32 bits, so only +0.0 passes, not -0.0 or a tiny nonzero value.
    uint32_t epsilonBits;
    std::memcpy(&epsilonBits, &call.epsilon, sizeof epsilonBits);
    EXPECT_EQ(0u, epsilonBits) << "epsilon 0.0";
    EXPECT_EQ(0xFFFFFFFFu, call.datumId);
}

// Masked definitions, the subscription, frame definitions, then the one
// dispatch call, all in the start-up's single message.
TEST_F(BridgeDefinitions, EveryRowIsDefinedOnceInStartUpOrder) {
    StartModule();
    std::vector<FakeSimConnectCall> calls = SimConnectCalls();
    // Open, 22 masked rows, the subscription, 4 frame rows and dispatch make 29 calls, at indices
    // 0, 1 to 22, 23, 24 to 27 and 28.
    const size_t expectedCount = 1 + 22 + 1 + 4 + 1;
    ASSERT_EQ(expectedCount, calls.size());
    HANDLE connection = Connection();
    ASSERT_NE(nullptr, connection);
    EXPECT_STREQ("SimConnect_Open", calls[0].function);
    for (size_t i = 0; i < 22; ++i) ExpectDefinition(calls[1 + i], MaskedRows[i], connection);
    const FakeSimConnectCall& subscribe = calls[23];
    EXPECT_STREQ("SimConnect_SubscribeToSystemEvent", subscribe.function);
    EXPECT_STREQ("frame", subscribe.text);
    EXPECT_EQ(0u, subscribe.definitionId) << "client event 0";
    for (size_t i = 0; i < 4; ++i) ExpectDefinition(calls[24 + i], FrameRows[i], connection);
    const FakeSimConnectCall& dispatch = calls[28];
    EXPECT_STREQ("SimConnect_CallDispatch", dispatch.function);
    EXPECT_EQ(connection, dispatch.handle);
    EXPECT_NE(nullptr, dispatch.pointer);
    EXPECT_EQ(nullptr, dispatch.context);

    // Later passes and frames define nothing again and never dispatch again.
    SetAllRowVariables();
    Mark();
    // The mask is set to -1.0 before each pass because each pass also writes the mask variable.
    // Each such cycle pushes 22 masked rows and 4 frame rows, 26 in all.
    for (int i = 0; i < 5; ++i) {
        SetNamedVar(MaskVariable, -1.0);
        Pass();
        Frame();
    }
    EXPECT_EQ(5u * 26u, NewSimConnectCalls().size()) << "only pushes";
    EXPECT_EQ(5u * 26u, NewSimConnectCalls("SimConnect_SetDataOnSimObject").size());
}

// Each row's units are fetched once, at start-up, the mask row's included;
// the ids fetched are the ones every later read uses.
TEST_F(BridgeDefinitions, UnitsIdsAreFetchedOncePerRowAndUsedForEveryRead) {
    StartModule();
    std::vector<std::string> fetched;
    for (const ServiceCall& call : Calls())
        if (call.entry == EntryGetUnitsId) fetched.push_back(call.text);
    // The vectors are compared whole, so order counts: ENUM and MASK first, then masked rows, then
    // frame rows.
    std::vector<std::string> expected = {"ENUM", "MASK"};
    for (const ExpectedRow& row : MaskedRows) expected.push_back(row.units);
    for (const ExpectedRow& row : FrameRows) expected.push_back(row.units);
    EXPECT_EQ(expected, fetched);

    SetAllRowVariables();
    Mark();
    for (int i = 0; i < 3; ++i) {
        SetNamedVar(MaskVariable, -1.0);
        Pass();
        Frame();
    }
    // Three more cycles fetch no units at all.
    EXPECT_EQ(0u, CountCalls(EntryGetUnitsId));
    // Per cycle: one mask read, one mask write, 22 masked reads and 4 frame reads, so 28 calls and
    // 84 over three cycles.
    size_t reads = 0;
    for (const ServiceCall& call : Calls()) {
        if (call.entry != EntryGetNamedVarValue && call.entry != EntrySetNamedVarValue) continue;
        // A call whose name matches no row is the mask variable and must carry the MASK units id.
        std::string units = "MASK";
        for (const ExpectedRow& row : MaskedRows)
            if (call.text == row.name) units = row.units;
        for (const ExpectedRow& row : FrameRows)
            if (call.text == row.name) units = row.units;
        EXPECT_EQ(UnitsIdOf(units), call.units) << call.text;
        ++reads;
    }
    EXPECT_EQ(3u * (1 + 1 + 22 + 4), reads) << "mask read and write, 26 rows";
}

// Only the sign of a definition's result counts: a negative one disables
// the row for good, any other leaves it active.
TEST_F(BridgeDefinitions, ARefusedDefinitionDisablesOnlyItsRow) {
    struct Case {
        DWORD definitionId;
        HRESULT result;
        bool active;
    };
    // 0x80000000 and 0x7FFFFFFF are the lowest negative and highest positive results, so the cases
    // pin the sign boundary on both sides.
    const Case cases[] = {
        {1, E_FAIL, false},
        {8, static_cast<HRESULT>(0x80000000), false},
        {22, E_INVALIDARG, false},
        {23, E_FAIL, false},
        {26, static_cast<HRESULT>(0xC0000001), false},
        {2, S_FALSE, true},
        {10, 0x7FFFFFFF, true},
        {24, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("definition " + std::to_string(c.definitionId) + " answered " + Hex(c.result));
        // Each case restarts the fixture, so a row disabled in one case cannot carry into the
        // next.
        TearDown();
        SetUp();
        SetSimConnectResult("SimConnect_AddToDataDefinition", c.result, 1, c.definitionId);
        SetAllRowVariables();
        StartModule();
        // A refused definition does not stop the ones after it: all 26 are still attempted.
        ASSERT_EQ(26u, SimConnectCalls("SimConnect_AddToDataDefinition").size());
        Mark();
        for (int i = 0; i < 3; ++i) {
            SetNamedVar(MaskVariable, -1.0);
            Pass();
            Frame();
        }
        size_t pushesOfRow = 0;
        for (DWORD id : NewPushedDefinitions()) pushesOfRow += id == c.definitionId;
        EXPECT_EQ(c.active ? 3u : 0u, pushesOfRow);
        // An inactive row loses its 3 pushes, giving 75 in place of 78 over three cycles.
        EXPECT_EQ(c.active ? 3u * 26u : 3u * 25u, NewPushedDefinitions().size()) << "the other rows go on";
    }
}

// Refused "frame" subscription: no frame definitions, no handler, and the
// masked bridge works as before.
TEST_F(BridgeDefinitions, RefusedFrameSubscriptionLeavesOnlyTheMaskedBridge) {
    SetSimConnectResult("SimConnect_SubscribeToSystemEvent", E_FAIL);
    SetAllRowVariables();
    // Mask 0x9 sets bits 0 and 3, which select rows 1 and 4 for the start-up pass checked below.
    SetNamedVar(MaskVariable, 0x9);
    StartModule();

    std::vector<FakeSimConnectCall> definitions = SimConnectCalls("SimConnect_AddToDataDefinition");
    ASSERT_EQ(22u, definitions.size());
    for (size_t i = 0; i < 22; ++i) ExpectDefinition(definitions[i], MaskedRows[i], Connection());
    EXPECT_EQ(0u, SimConnectCalls("SimConnect_CallDispatch").size());
    // No units id for "NUMBER" is fetched when the subscription is refused.
    EXPECT_EQ(0u, CountCalls(EntryGetUnitsId, "NUMBER"));
    EXPECT_FALSE(DeliverSimConnectRecord(7)) << "a dispatch handler was installed";

    std::vector<FakeSimConnectCall> pushes = SimConnectCalls("SimConnect_SetDataOnSimObject");
    ASSERT_EQ(2u, pushes.size()) << "the first pass";
    ExpectPush(pushes[0], 1, RowValue(1));
    ExpectPush(pushes[1], 4, RowValue(4));

    Mark();
    // With every mask bit set, all 22 masked rows push in table order, and no frame row's variable
    // is even looked up.
    SetNamedVar(MaskVariable, -1.0);
    Pass();
    std::vector<DWORD> expected;
    for (const ExpectedRow& row : MaskedRows) expected.push_back(row.definitionId);
    EXPECT_EQ(expected, NewPushedDefinitions());
    for (const ExpectedRow& row : FrameRows) EXPECT_EQ(0u, CountCalls(EntryFindNamedVar, row.name)) << row.name;
}

}  // namespace
