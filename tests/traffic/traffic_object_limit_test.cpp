// How many ids a scan asks for: 8 at first, doubled after a full scan
// without a target, halved after one that came back less than half full,
// between 2 and 128; and what a count above the maximum asked is taken as.
#include "traffic_fixture.h"

using namespace headless;

namespace {

struct LimitStep {
    uint32_t returned;  // ids the service returns
    bool target;        // the user and a running aircraft among them
    uint32_t asked;     // the maximum this scan asks for
};

struct LimitCase {
    const char* name;
    std::vector<LimitStep> steps;
};

const LimitCase LimitCases[] = {
    {"full scans without a target grow it to 128 and no further",
     {{8, false, 8}, {16, false, 16}, {32, false, 32}, {64, false, 64}, {128, false, 128},
      {128, false, 128}, {128, false, 128}}},
    {"scans less than half full shrink it to 2 and no further",
     {{3, false, 8}, {1, false, 4}, {0, false, 2}, {1, false, 2}, {0, false, 2}}},
    {"a full scan at 2 without a target grows it again", {{3, false, 8}, {1, false, 4}, {2, false, 2}, {4, false, 4}}},
    {"a full scan with a target does not grow it", {{8, true, 8}, {8, true, 8}, {8, false, 8}, {16, true, 16}}},
    {"shrinking also follows a scan with a target", {{3, true, 8}, {2, true, 4}, {2, true, 4}}},
    {"exactly half does not shrink it", {{4, false, 8}, {4, true, 8}, {7, false, 8}, {0, false, 8}}},
};

// The service's answer: the user and a running aircraft first when a
// target is wanted, then aircraft with their engines off.
std::vector<TrafficObject> Answer(const LimitStep& step) {
    std::vector<TrafficObject> objects;
    for (uint32_t id = 1; id <= step.returned; ++id) {
        bool user = step.target && id == 1;
        bool running = step.target && id == 2;
        objects.push_back(Aircraft(id, user, running));
    }
    return objects;
}

TEST_F(TrafficMonitorTest, ObjectLimitFollowsWhatTheScansReturn) {
    for (const LimitCase& c : LimitCases) {
        SCOPED_TRACE(c.name);
        Reload();
        Start();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const LimitStep& step = c.steps[i];
            SCOPED_TRACE(i);
            ASSERT_LE(step.returned, step.asked) << "a step of the table";
            SetTrafficObjects(Answer(step));
            ClearAllCalls();
            Scan(i % 2 ? ServicePostUpdate : ServicePreUpdate);
            ASSERT_EQ(1u, Searches().size());
            EXPECT_EQ(step.asked, Searches()[0].maximum);
            EXPECT_EQ(step.target ? 1.0 : 0.0, NamedVar(StateVar));
        }
    }
}

// A service that reports more ids than the maximum it was given: the scan
// reads only the ids it asked for, and takes the count as full.
TEST_F(TrafficMonitorTest, CountAboveTheMaximumAskedIsTakenAsTheMaximum) {
    std::vector<TrafficObject> quiet;
    for (uint32_t id = 1; id <= 130; ++id) quiet.push_back(EngineOff(id));
    SetTrafficObjects(quiet);
    SetReportedObjectCount(1000);
    Start();
    const uint32_t asked[] = {8, 16, 32, 64, 128, 128};
    for (uint32_t maximum : asked) {
        SCOPED_TRACE(maximum);
        ClearAllCalls();
        Scan();
        ASSERT_EQ(1u, Searches().size());
        EXPECT_EQ(maximum, Searches()[0].maximum);
        EXPECT_EQ(1000u, Searches()[0].result);
        std::vector<uint32_t> expected;
        for (uint32_t id = 1; id <= maximum; ++id) expected.push_back(id);
        EXPECT_EQ(expected, ObjectsExamined());
        EXPECT_EQ(0.0, NamedVar(StateVar));
        EXPECT_EQ(0.0, NamedVar(CountVar));
        EXPECT_EQ(1.0, NamedVar(UpdateVar));
    }

    // With a target among the ids asked for, the count is capped as usual.
    std::vector<TrafficObject> busy = {User(1)};
    for (uint32_t id = 2; id <= 130; ++id) busy.push_back(Running(id));
    SetTrafficObjects(busy);
    Scan();
    EXPECT_EQ(1.0, NamedVar(StateVar));
    EXPECT_EQ(200.0, NamedVar(AltVar));
    EXPECT_EQ(8.0, NamedVar(CountVar));
}

}  // namespace
