// The frame push: every frame record pushes every active frame row whose
// value is not below the floor; other records do nothing.
#include <cmath>
#include <cstring>
#include <limits>

#include "bridge_fixture.h"
#include "panel_services.h"

using namespace headless;
using namespace fakes;

namespace {

using BridgeFramePush = BridgeTest;

const double Infinity = std::numeric_limits<double>::infinity();

// Below -999999.0 the row is skipped for that frame only; the floor itself
// and a value that does not compare are pushed unchanged.
TEST_F(BridgeFramePush, ValuesBelowTheFloorAreSkippedForTheFrame) {
    struct Case {
        const char* what;
        double value;
        bool pushed;
    };
    const Case cases[] = {
        {"zero", 0.0, true},
        {"the floor", -999999.0, true},
        {"half below the floor", -999999.5, false},
        {"the next value below the floor", std::nextafter(-999999.0, -Infinity), false},
        {"not a number", std::nan(""), true},
        {"just above the floor", -999998.9, true},
        {"-infinity", -Infinity, false},
        {"+infinity", Infinity, true},
        {"-1e300", -1e300, false},
        {"1e300", 1e300, true},
        {"a fraction", 0.1, true},
    };
    StartModule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ExpectedRow& row : FrameRows) SetNamedVar(row.name, c.value);
        Mark();
        Frame();
        std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
        ASSERT_EQ(c.pushed ? 4u : 0u, pushes.size());
        for (size_t i = 0; i < pushes.size(); ++i) ExpectPush(pushes[i], FrameRows[i].definitionId, c.value);
        EXPECT_EQ(4u, CountCalls(EntryGetNamedVarValue)) << "every row is read";
    }
}

// The rows are independent: one row stopped by its script leaves the others.
TEST_F(BridgeFramePush, EachRowFollowsItsOwnValue) {
    StartModule();
    SetAllRowVariables();
    SetNamedVar(FrameRows[1].name, -1000000.0);
    Mark();
    Frame();
    EXPECT_EQ((std::vector<DWORD>{23, 25, 26}), NewPushedDefinitions());
    SetNamedVar(FrameRows[1].name, 0.75);
    SetNamedVar(FrameRows[3].name, -999999.5);
    Mark();
    Frame();
    std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
    ASSERT_EQ(3u, pushes.size());
    ExpectPush(pushes[0], 23, RowValue(23));
    ExpectPush(pushes[1], 24, 0.75);
    ExpectPush(pushes[2], 25, RowValue(25));
}

// A frame costs one read and one push per active row, and nothing else:
// names are resolved on the first frame only, units and definitions never.
TEST_F(BridgeFramePush, AFrameCostsOneReadAndOnePushPerActiveRow) {
    SetAllRowVariables();
    SetNamedVar(MaskVariable, 0.0);
    StartModule();
    SetNamedVar(FrameRows[2].name, -2e6);  // stopped by its script
    SetSimConnectResult("SimConnect_SetDataOnSimObject", E_FAIL, 1, 26);
    Mark();
    const size_t frames = 40;
    for (size_t i = 0; i < frames; ++i) Frame();

    for (const ExpectedRow& row : FrameRows) EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, row.name)) << row.name;
    EXPECT_EQ(4u, CountCalls(EntryFindNamedVar));
    EXPECT_EQ(0u, CountCalls(EntryGetUnitsId));
    EXPECT_EQ(0u, CountCalls(EntrySetNamedVarValue));
    EXPECT_EQ(frames, CountCalls(EntryGetNamedVarValue, FrameRows[0].name));
    EXPECT_EQ(frames, CountCalls(EntryGetNamedVarValue, FrameRows[1].name));
    EXPECT_EQ(frames, CountCalls(EntryGetNamedVarValue, FrameRows[2].name)) << "read, then skipped";
    EXPECT_EQ(1u, CountCalls(EntryGetNamedVarValue, FrameRows[3].name)) << "disabled by its failed push";
    EXPECT_EQ(3 * frames + 1, CountCalls(EntryGetNamedVarValue)) << "the mask is not touched by a frame";

    std::vector<DWORD> pushed = NewPushedDefinitions();
    ASSERT_EQ(2 * frames + 1, pushed.size());
    EXPECT_EQ(26u, pushed[2]) << "the failing push";
    size_t wastegate1 = 0, wastegate2 = 0;
    for (DWORD id : pushed) {
        wastegate1 += id == 23;
        wastegate2 += id == 24;
    }
    EXPECT_EQ(frames, wastegate1);
    EXPECT_EQ(frames, wastegate2);
    EXPECT_EQ(2 * frames + 1, NewSimConnectCalls().size()) << "no other SimConnect call";
}

// A frame row whose variable does not exist yet is looked for on every
// frame and pushed from the first frame that finds it.
TEST_F(BridgeFramePush, MissingVariableIsLookedForOnEveryFrame) {
    StartModule();
    SetNamedVar(FrameRows[0].name, 1.5);
    SetNamedVar(FrameRows[3].name, 4.5);
    Mark();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ((std::vector<DWORD>{23, 26, 23, 26, 23, 26}), NewPushedDefinitions());
    EXPECT_EQ(3u, CountCalls(EntryFindNamedVar, FrameRows[1].name));
    EXPECT_EQ(3u, CountCalls(EntryFindNamedVar, FrameRows[2].name));
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, FrameRows[0].name));

    SetNamedVar(FrameRows[2].name, 3.5);
    Mark();
    Frame();
    Frame();
    std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
    ASSERT_EQ(6u, pushes.size());
    ExpectPush(pushes[1], 25, 3.5);
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, FrameRows[2].name));
    EXPECT_EQ(2u, CountCalls(EntryFindNamedVar, FrameRows[1].name));
}

// A refused push disables its frame row for good; the other rows go on.
TEST_F(BridgeFramePush, FailedPushDisablesItsRowForGood) {
    StartModule();
    SetAllRowVariables();
    SetSimConnectResult("SimConnect_SetDataOnSimObject", E_FAIL, 1, 24);
    Mark();
    Frame();
    EXPECT_EQ((std::vector<DWORD>{23, 24, 25, 26}), NewPushedDefinitions());
    Mark();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ((std::vector<DWORD>{23, 25, 26, 23, 25, 26, 23, 25, 26, 23, 25, 26, 23, 25, 26}),
              NewPushedDefinitions());
    EXPECT_EQ(0u, CountCalls(EntryGetNamedVarValue, FrameRows[1].name));
}

// Only the frame record (id 7) pushes; any other record does nothing at all.
TEST_F(BridgeFramePush, RecordsOtherThanTheFrameAreIgnored) {
    StartModule();
    SetAllRowVariables();
    SetNamedVar(MaskVariable, -1.0);
    const DWORD ids[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 15, 0x107, 0x70000, 0x80000007, 0xFFFFFFFF};
    for (DWORD id : ids) {
        SCOPED_TRACE("record id " + Hex(id));
        Mark();
        ASSERT_TRUE(DeliverSimConnectRecord(id));
        EXPECT_EQ(0u, Calls().size()) << "a panel service was called";
        EXPECT_EQ(0u, NewSimConnectCalls().size()) << "SimConnect was called";
    }
    EXPECT_EQ(-1.0, NamedVar(MaskVariable)) << "the masked bridge belongs to the gauge's passes";
    Mark();
    Frame();
    EXPECT_EQ((std::vector<DWORD>{23, 24, 25, 26}), NewPushedDefinitions());
}

// A record too short to hold its id is not read past its end.
TEST_F(BridgeFramePush, RecordShorterThanItsHeaderIsIgnored) {
    StartModule();
    SetAllRowVariables();
    for (DWORD size : {0u, 4u, 8u, 11u}) {
        SCOPED_TRACE("record of " + std::to_string(size) + " bytes");
        DWORD record[3] = {size, 4, 7};
        Mark();
        ASSERT_TRUE(DeliverSimConnectBytes(record, size));
        EXPECT_EQ(0u, Calls().size());
        EXPECT_EQ(0u, NewSimConnectCalls().size());
    }
    Mark();
    ASSERT_TRUE(DeliverSimConnectBytes(nullptr, 12));
    EXPECT_EQ(0u, NewSimConnectCalls().size()) << "no record at all";

    DWORD header[3] = {12, 4, 7};
    Mark();
    ASSERT_TRUE(DeliverSimConnectBytes(header, sizeof header));
    EXPECT_EQ((std::vector<DWORD>{23, 24, 25, 26}), NewPushedDefinitions()) << "a bare header is a whole record";
}

}  // namespace
