// The variables the monitor writes: their units and order, and what it does
// while some of them do not exist yet.
#include "traffic_fixture.h"

using namespace headless;

namespace {

TEST_F(TrafficMonitorTest, ScanWritesEachOutputInItsUnitsAndInOrder) {
    SetTrafficObjects({User(1), Running(2)});
    Start();
    Scan();
    struct Write {
        const char* name;
        const char* units;
    };
    const Write expected[] = {
        {DirVar, "DEGREES"}, {DistVar, "NMILES"}, {AltVar, "METERS"},
        {CountVar, "ENUM"},  {StateVar, "ENUM"},  {UpdateVar, "ENUM"},
    };
    std::vector<ServiceCall> writes;
    for (const ServiceCall& call : Calls())
        if (call.entry == EntrySetNamedVarValue) writes.push_back(call);
    ASSERT_EQ(6u, writes.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, writes[i].text);
        EXPECT_EQ(UnitsIdOf(expected[i].units), writes[i].units);
    }
    EXPECT_EQ(200.0, NamedVar(AltVar));
    EXPECT_EQ(1.0, NamedVar(CountVar));
    EXPECT_EQ(1.0, NamedVar(StateVar));
    EXPECT_EQ(1.0, NamedVar(UpdateVar));
}

// Each read names the variable by the id LookupSimVar gave, in the units
// LookupUnits gave; only the engine is read with index 1.
TEST_F(TrafficMonitorTest, ObjectReadsUseTheLookedUpIdsUnitsAndIndex) {
    SetTrafficObjects({User(1), Running(2)});
    Start();
    Scan();
    struct Read {
        const char* simVar;
        const char* units;
        int32_t index;
    };
    const Read reads[] = {
        {"IS USER SIM", "BOOL", 0},   {"ENG COMBUSTION", "BOOL", 1}, {"PLANE LATITUDE", "DEGREES", 0},
        {"PLANE LONGITUDE", "DEGREES", 0}, {"PLANE ALTITUDE", "METERS", 0}, {"MAGVAR", "DEGREES", 0},
    };
    size_t seen = 0;
    for (const TrafficCall& call : TrafficCalls()) {
        if (call.slot != SlotGetObjectValue) continue;
        ++seen;
        const Read* read = nullptr;
        for (const Read& r : reads)
            if (TrafficSimVarId(r.simVar) == call.simVarId) read = &r;
        ASSERT_NE(nullptr, read) << "unknown variable id 0x" << std::hex << call.simVarId;
        SCOPED_TRACE(read->simVar);
        EXPECT_EQ(UnitsIdOf(read->units), call.units);
        EXPECT_EQ(read->index, call.index);
    }
    // User: flag and four position values; target: the same and its engine.
    EXPECT_EQ(11u, seen);
    EXPECT_EQ(1u, CountTrafficCalls(SlotGetObjectValue, "ENG COMBUSTION"));
}

// Without "ATC traffic state" a due pass only lowers the update variable and
// looks for the state again next time; the other outputs are looked up once,
// when the state is first found, and one missing then is never written.
TEST_F(TrafficMonitorTest, MissingStateVariableHoldsOffTheScan) {
    SetTrafficObjects({User(1), Running(2)});
    SetNamedVar(UpdateVar, 128);
    Gauge();
    Pass();
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, StateVar));
    EXPECT_EQ(0u, CountTrafficCalls(SlotFindObjectsInRadius));
    EXPECT_EQ(1u, WritesTo(UpdateVar));
    EXPECT_EQ(1.0, NamedVar(UpdateVar));

    Pass();  // not due: the state is not looked for
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, StateVar));

    SetNamedVar(UpdateVar, 128);
    Pass();
    EXPECT_EQ(2u, CountCalls(EntryFindNamedVar, StateVar));
    EXPECT_EQ(0u, CountTrafficCalls(SlotFindObjectsInRadius));
    for (const char* name : {CountVar, DirVar, DistVar, AltVar}) EXPECT_EQ(0u, CountCalls(EntryFindNamedVar, name));

    // The state and two outputs appear; dist and alt come too late.
    SetNamedVar(StateVar, 0);
    SetNamedVar(CountVar, 0);
    SetNamedVar(DirVar, 0);
    SetNamedVar(UpdateVar, 128);
    Pass();
    EXPECT_EQ(3u, CountCalls(EntryFindNamedVar, StateVar));
    EXPECT_EQ(1u, CountTrafficCalls(SlotFindObjectsInRadius));
    EXPECT_EQ(1.0, NamedVar(StateVar));
    EXPECT_EQ(1.0, NamedVar(CountVar));
    EXPECT_EQ(1u, WritesTo(DirVar));

    SetNamedVar(DistVar, -7);
    SetNamedVar(AltVar, -7);
    for (int i = 0; i < 3; ++i) Scan();
    EXPECT_EQ(4u, CountTrafficCalls(SlotFindObjectsInRadius));
    for (const char* name : {StateVar, CountVar, DirVar, DistVar, AltVar}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::string(name) == StateVar ? 3u : 1u, CountCalls(EntryFindNamedVar, name));
    }
    EXPECT_EQ(0u, WritesTo(DistVar));
    EXPECT_EQ(0u, WritesTo(AltVar));
    EXPECT_EQ(-7.0, NamedVar(DistVar));
    EXPECT_EQ(4u, WritesTo(DirVar));
    EXPECT_EQ(4u, WritesTo(CountVar));
}

}  // namespace
