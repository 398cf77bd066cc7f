// The masked push: the update mask read, converted and consumed, the
// requested rows pushed once, missing variables and failed pushes.
#include <cmath>
#include <limits>

#include "bridge_fixture.h"
#include "panel_services.h"

using namespace headless;
using namespace fakes;

namespace {

using BridgeMaskedPush = BridgeTest;

// Definition ids of the masked rows whose bits are set in `mask`.
std::vector<DWORD> RowsOf(uint32_t mask) {
    std::vector<DWORD> ids;
    for (const ExpectedRow& row : MaskedRows)
        if (row.maskBit & mask) ids.push_back(row.definitionId);
    return ids;
}

const double Infinity = std::numeric_limits<double>::infinity();

// The mask value is truncated toward zero to 64 bits and its low 32 bits
// are the request; a value with no 64-bit integer part requests nothing.
TEST_F(BridgeMaskedPush, MaskValueSelectsTheRowsPushed) {
    struct Case {
        const char* what;
        double mask;
        uint32_t requested;  // working mask: the rows of these bits are pushed
        bool consumed;       // the mask variable is set to 0
    };
    const Case cases[] = {
        {"zero", 0.0, 0, false},
        {"-0.0", -0.0, 0, false},
        {"0.9 truncates to 0", 0.9, 0, false},
        {"-0.9 truncates to 0", -0.9, 0, false},
        {"1 is bit 0", 1.0, 0x1, true},
        {"3.9 truncates to 3", 3.9, 0x3, true},
        {"-1 is every bit", -1.0, 0xFFFFFFFF, true},
        {"-3.9 truncates toward zero to -3", -3.9, 0xFFFFFFFD, true},
        {"2^32 has no low bits", 4294967296.0, 0, false},
        {"2^32 + 1 keeps bit 0", 4294967297.0, 0x1, true},
        {"2^40 + 2^16 keeps bit 16", 1099511693312.0, 0x00010000, true},
        {"bit 7 alone belongs to no row", 128.0, 0x80, true},
        {"bits of no row with one tank", 0xE0000F88u * 1.0, 0xE0000F88u, true},
        {"fuel tanks", 0x7E, 0x7E, true},
        {"engine fires", 0x3000, 0x3000, true},
        {"payload stations", 0x1FFF0000, 0x1FFF0000, true},
        {"not a number", std::nan(""), 0, false},
        {"+infinity", Infinity, 0, false},
        {"-infinity", -Infinity, 0, false},
        {"1e30", 1e30, 0, false},
        {"-1e30", -1e30, 0, false},
        {"2^63", 9223372036854775808.0, 0, false},
        {"-2^63 has no low bits", -9223372036854775808.0, 0, false},
        {"-1.5 * 2^63 has no 64-bit integer part", -13835058055282163712.0, 0, false},
        {"2^63 - 2^10, the largest below 2^63", 9223372036854774784.0, 0xFFFFFC00, true},
        {"-(2^62) - 2^13 keeps bits 13 to 31", -4611686018427396096.0, 0xFFFFE000, true},
    };
    StartModule();
    SetAllRowVariables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetNamedVar(MaskVariable, c.mask);
        size_t writesBefore = WritesTo(MaskVariable);
        Mark();
        Pass();

        std::vector<DWORD> expected = RowsOf(c.requested);
        std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
        ASSERT_EQ(expected.size(), pushes.size()) << "working mask " << Hex(c.requested);
        for (size_t i = 0; i < pushes.size(); ++i) ExpectPush(pushes[i], expected[i], RowValue(expected[i]));

        EXPECT_EQ(1u, CountCalls(EntryGetNamedVarValue, MaskVariable));
        if (c.consumed) {
            EXPECT_EQ(writesBefore + 1, WritesTo(MaskVariable));
            EXPECT_EQ(0.0, NamedVar(MaskVariable));
            EXPECT_EQ(UnitsIdOf("MASK"), LastUnitsWritten(MaskVariable));
        } else {
            EXPECT_EQ(writesBefore, WritesTo(MaskVariable)) << "the mask variable was written";
            EXPECT_EQ(BitsOf(c.mask), BitsOf(NamedVar(MaskVariable)));
        }
    }
}

// The scripts address each row by its own bit.
TEST_F(BridgeMaskedPush, EachBitRequestsItsOwnRow) {
    StartModule();
    SetAllRowVariables();
    for (const ExpectedRow& row : MaskedRows) {
        SCOPED_TRACE(row.name);
        SetNamedVar(MaskVariable, row.maskBit);
        Mark();
        Pass();
        std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
        ASSERT_EQ(1u, pushes.size()) << "mask " << Hex(row.maskBit);
        ExpectPush(pushes[0], row.definitionId, RowValue(row.definitionId));
        EXPECT_EQ(1u, CountCalls(EntryGetNamedVarValue, row.name));
    }
}

// The mask is written back to 0 before any row is read, and the rows go in
// table order, each read once.
TEST_F(BridgeMaskedPush, MaskIsConsumedBeforeTheRowsAreRead) {
    StartModule();
    SetAllRowVariables();
    SetNamedVar(MaskVariable, 0x00402041);
    Mark();
    Pass();
    std::vector<std::string> sequence;
    for (const ServiceCall& call : Calls())
        if (call.entry == EntryGetNamedVarValue || call.entry == EntrySetNamedVarValue)
            sequence.push_back((call.entry == EntrySetNamedVarValue ? "write " : "read ") + call.text);
    std::vector<std::string> expected = {"read CLIENT UPDATE MASK", "write CLIENT UPDATE MASK",
                                         "read ELECTRICAL BATTERY VOLTAGE", "read FUEL TANK RIGHT TIP QUANTITY",
                                         "read ENG ON FIRE:2", "read PAYLOAD STATION WEIGHT:7"};
    EXPECT_EQ(expected, sequence);
    EXPECT_EQ((std::vector<DWORD>{1, 7, 9, 16}), NewPushedDefinitions());
}

// A request set before the first update message is served by the start-up's
// own pass, after the definitions.
TEST_F(BridgeMaskedPush, FirstPassOfTheStartUpServesAWaitingRequest) {
    SetNamedVar("FUEL TANK LEFT AUX QUANTITY", 120.0);
    SetNamedVar(MaskVariable, 8.0);
    StartModule();
    std::vector<FakeSimConnectCall> calls = SimConnectCalls();
    ASSERT_FALSE(calls.empty());
    ExpectPush(calls.back(), 4, 120.0);
    EXPECT_STREQ("SimConnect_CallDispatch", calls[calls.size() - 2].function);
    EXPECT_EQ(1u, SimConnectCalls("SimConnect_SetDataOnSimObject").size());
    EXPECT_EQ(0.0, NamedVar(MaskVariable));
}

// A request is served once; the same values go again whenever the bit is
// set again, and each name is looked up only once.
TEST_F(BridgeMaskedPush, EachRequestIsServedOnceAndNamesResolvedOnce) {
    SetNamedVar(MaskVariable, 0.0);
    StartModule();
    SetAllRowVariables();
    Mark();
    for (int i = 0; i < 4; ++i) {
        SetNamedVar(MaskVariable, 0x6);
        Pass();
        Pass();
        SetNamedVar("FUEL TANK RIGHT MAIN QUANTITY", 55.5 + i);
    }
    std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
    ASSERT_EQ(8u, pushes.size());
    for (int i = 0; i < 4; ++i) {
        ExpectPush(pushes[2 * i], 2, RowValue(2));
        ExpectPush(pushes[2 * i + 1], 3, i == 0 ? RowValue(3) : 55.5 + i - 1);
    }
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, "FUEL TANK LEFT MAIN QUANTITY"));
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, "FUEL TANK RIGHT MAIN QUANTITY"));
    EXPECT_EQ(0u, CountCalls(EntryFindNamedVar, MaskVariable)) << "resolved by the start-up's pass";
    EXPECT_EQ(8u, CountCalls(EntryGetNamedVarValue, MaskVariable));
    EXPECT_EQ(4u, CountCalls(EntrySetNamedVarValue, MaskVariable));
    EXPECT_EQ(4u, CountCalls(EntryGetNamedVarValue, "FUEL TANK LEFT MAIN QUANTITY")) << "once per request";
    EXPECT_EQ(4u, CountCalls(EntryGetNamedVarValue, "FUEL TANK RIGHT MAIN QUANTITY")) << "once per request";
}

// A requested row whose variable the panel has not created: the request is
// spent, the other rows go, and the row waits for its bit to be set again.
TEST_F(BridgeMaskedPush, MissingRowVariableLosesTheRequest) {
    StartModule();
    SetNamedVar("FUEL TANK RIGHT MAIN QUANTITY", 33.0);
    SetNamedVar(MaskVariable, 0x6);
    Mark();
    Pass();
    EXPECT_EQ((std::vector<DWORD>{3}), NewPushedDefinitions());
    EXPECT_EQ(0.0, NamedVar(MaskVariable));
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, "FUEL TANK LEFT MAIN QUANTITY"));

    SetNamedVar("FUEL TANK LEFT MAIN QUANTITY", 22.0);
    Pass();
    Pass();
    EXPECT_EQ((std::vector<DWORD>{3}), NewPushedDefinitions()) << "pushed without its bit";
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, "FUEL TANK LEFT MAIN QUANTITY")) << "looked up without its bit";

    SetNamedVar(MaskVariable, 0x2);
    Pass();
    std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
    ASSERT_EQ(2u, pushes.size());
    ExpectPush(pushes[1], 2, 22.0);
    EXPECT_EQ(2u, CountCalls(EntryFindNamedVar, "FUEL TANK LEFT MAIN QUANTITY"));
}

// Without the mask variable the masked push does nothing but look for it,
// on every pass, until the panel creates it.
TEST_F(BridgeMaskedPush, MissingMaskVariableIsLookedForOnEveryPass) {
    SetAllRowVariables();
    StartModule();
    Mark();
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(3u, CountCalls(EntryFindNamedVar, MaskVariable));
    EXPECT_EQ(0u, CountCalls(EntryGetNamedVarValue));
    EXPECT_EQ(0u, CountCalls(EntrySetNamedVarValue));
    EXPECT_EQ(0u, NewSimConnectCalls().size());

    SetNamedVar(MaskVariable, 0x1000);
    Pass();
    EXPECT_EQ(4u, CountCalls(EntryFindNamedVar, MaskVariable));
    std::vector<FakeSimConnectCall> pushes = NewSimConnectCalls("SimConnect_SetDataOnSimObject");
    ASSERT_EQ(1u, pushes.size());
    ExpectPush(pushes[0], 8, RowValue(8));
}

// Only the sign of a push's result counts: a negative one disables the row
// until the module is reloaded, and the other rows go on.
TEST_F(BridgeMaskedPush, FailedPushDisablesItsRowForGood) {
    struct Case {
        DWORD definitionId;
        HRESULT result;
        bool disabled;
    };
    const Case cases[] = {
        {3, E_FAIL, true},
        {1, static_cast<HRESULT>(0x80000000), true},
        {22, E_INVALIDARG, true},
        {9, S_FALSE, false},
        {15, 0x7FFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("push of " + std::to_string(c.definitionId) + " answered " + Hex(c.result));
        TearDown();
        SetUp();
        StartModule();
        SetAllRowVariables();
        SetSimConnectResult("SimConnect_SetDataOnSimObject", c.result, 1, c.definitionId);
        Mark();
        SetNamedVar(MaskVariable, -1.0);
        Pass();
        EXPECT_EQ(22u, NewPushedDefinitions().size()) << "the failing push was made";

        for (uint32_t mask : {0xFFFFFFFFu, 0x1FFF307Fu}) {
            Mark();
            SetNamedVar(MaskVariable, static_cast<int32_t>(mask));
            Pass();
            std::vector<DWORD> expected;
            for (DWORD id : RowsOf(mask))
                if (!c.disabled || id != c.definitionId) expected.push_back(id);
            EXPECT_EQ(expected, NewPushedDefinitions());
            EXPECT_EQ(0.0, NamedVar(MaskVariable)) << "the row's bit is consumed all the same";
        }
        const char* name = MaskedRows[c.definitionId - 1].name;
        EXPECT_EQ(c.disabled ? 0u : 1u, CountCalls(EntryGetNamedVarValue, name)) << "a disabled row is not read";
    }
}

}  // namespace
