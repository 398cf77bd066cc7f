// Which aircraft a scan picks out of the service's answer, the count and
// state it publishes, and what it leaves alone when it finds no target.
#include "traffic_fixture.h"

using namespace headless;

namespace {

struct SelectionCase {
    const char* name;
    std::vector<TrafficObject> objects;  // in the order the service lists them
    int32_t flag;                        // QueryTrafficFlag
    uint32_t target;                     // id of the target, 0 for none
    double count;
    double state;
    std::vector<uint32_t> examined;      // ids whose user flag is read
};

const double Untouched = -12345;  // dir, dist and alt before the scan

const SelectionCase SelectionCases[] = {
    {"engine off, user, engine running", {EngineOff(1), User(2), Running(3)}, 0, 3, 1, 1, {1, 2, 3}},
    {"user first: first qualifying after it; the rest unexamined but counted",
     {User(1), Running(2), Running(3), Running(4)}, 0, 2, 3, 1, {1, 2}},
    {"user last: last qualifying before it",
     {Running(1), Running(2), EngineOff(3), User(4)}, 0, 2, 2, 1, {1, 2, 3, 4}},
    // Any nonzero flag counts, even one with a zero low byte.
    {"flag raised: the engine test is lifted and the state is 2",
     {EngineOff(1), User(2), EngineOff(3)}, 0x100, 1, 2, 2, {1, 2}},
    {"user flag unreadable: dropped and not counted",
     {User(1), Running(2, ReadUserFlag), Running(3, ReadUserFlag), Running(4)}, 0, 4, 1, 1, {1, 2, 3, 4}},
    {"engine unreadable: dropped and not counted",
     {User(1), Running(2, ReadEngine), Running(3)}, 0, 3, 1, 1, {1, 2, 3}},
    {"position unreadable: dropped but still counted",
     {User(1), Running(2, ReadLatitude), Running(3, ReadLongitude), Running(4, ReadAltitude), Running(5)},
     0, 5, 4, 1, {1, 2, 3, 4, 5}},
    {"magnetic variation unreadable: still a target",
     {User(1), Running(2, ReadMagneticVariation)}, 0, 2, 1, 1, {1, 2}},
    {"only the user", {User(1)}, 0, 0, 0, 0, {1}},
    {"nothing within the radius", {}, 0, 0, 0, 0, {}},
    {"no engine running", {User(1), EngineOff(2), EngineOff(3)}, 0, 0, 0, 0, {1, 2, 3}},
    {"traffic but no user", {Running(1), Running(2)}, 0, 0, 0, 0, {1, 2}},
    {"user's position unreadable", {User(1, ReadLongitude), Running(2)}, 0, 0, 0, 0, {1, 2}},
    {"user's flag unreadable", {User(1, ReadUserFlag), Running(2)}, 0, 0, 0, 0, {1, 2}},
};

TEST_F(TrafficMonitorTest, ScanPicksTheUserAndOneOtherAircraft) {
    for (const SelectionCase& c : SelectionCases) {
        SCOPED_TRACE(c.name);
        Reload();
        SetTrafficObjects(c.objects);
        SetTrafficFlag(c.flag);
        Start();
        for (const char* name : {DirVar, DistVar, AltVar}) SetNamedVar(name, Untouched);
        Scan();

        EXPECT_EQ(c.examined, ObjectsExamined());
        EXPECT_EQ(c.count, NamedVar(CountVar));
        EXPECT_EQ(c.state, NamedVar(StateVar));
        EXPECT_EQ(1.0, NamedVar(UpdateVar));
        if (c.flag) EXPECT_EQ(0u, CountTrafficCalls(SlotGetObjectValue, "ENG COMBUSTION"));
        if (c.target) {
            EXPECT_EQ(100.0 * c.target, NamedVar(AltVar)) << "the target's altitude";
            EXPECT_EQ(1u, WritesTo(DirVar));
            EXPECT_EQ(1u, WritesTo(DistVar));
            EXPECT_GT(NamedVar(DistVar), 0.0);
        } else {
            for (const char* name : {DirVar, DistVar, AltVar}) {
                SCOPED_TRACE(name);
                EXPECT_EQ(0u, WritesTo(name));
                EXPECT_EQ(Untouched, NamedVar(name));
            }
        }
    }
}

// Fixes are per scan: a user found in one scan does not pair with a target
// found in the next.
TEST_F(TrafficMonitorTest, ScanNeverReusesAFixFromAnEarlierScan) {
    SetTrafficObjects({User(1), Running(2)});
    Start();
    Scan();
    ASSERT_EQ(1.0, NamedVar(StateVar));
    ASSERT_EQ(200.0, NamedVar(AltVar));

    SetTrafficObjects({Running(3)});
    Scan();
    EXPECT_EQ(0.0, NamedVar(StateVar));
    EXPECT_EQ(0.0, NamedVar(CountVar));
    EXPECT_EQ(200.0, NamedVar(AltVar));
    EXPECT_EQ(1u, WritesTo(AltVar));

    SetTrafficObjects({User(1)});
    Scan();
    EXPECT_EQ(0.0, NamedVar(StateVar));
    EXPECT_EQ(1u, WritesTo(AltVar));
}

// The count is capped at 8. Twelve running aircraft before the user need a
// limit of 16, which a full scan without a target brings about.
TEST_F(TrafficMonitorTest, CountOfMoreThanEightIsWrittenAsEight) {
    std::vector<TrafficObject> quiet;
    for (uint32_t id = 1; id <= 8; ++id) quiet.push_back(EngineOff(id));
    SetTrafficObjects(quiet);
    Start();
    Scan();
    ASSERT_EQ(0.0, NamedVar(StateVar));

    std::vector<TrafficObject> busy;
    for (uint32_t id = 1; id <= 12; ++id) busy.push_back(Running(id));
    busy.push_back(User(13));
    SetTrafficObjects(busy);
    ClearAllCalls();
    Scan();
    ASSERT_EQ(1u, Searches().size());
    EXPECT_EQ(16u, Searches()[0].maximum);
    EXPECT_EQ(13u, ObjectsExamined().size());
    EXPECT_EQ(1.0, NamedVar(StateVar));
    EXPECT_EQ(1200.0, NamedVar(AltVar)) << "the last running aircraft before the user";
    EXPECT_EQ(8.0, NamedVar(CountVar));
}

}  // namespace
