// Start-up of the traffic monitor: the parameter text, the service messages
// it acts on, the look-ups it makes once, the failures that disable it for
// good, and the throttle on "ATC traffic update".
#include <cmath>
#include <limits>

#include "traffic_fixture.h"

using namespace headless;

namespace {

// Expected start-up for one parameter text.
struct ParameterCase {
    const char* text;       // parameter text; null for none
    bool disabled;          // the monitor refuses to start
    double period;          // value "ATC traffic update" must reach
    double radiusMetres;    // radius handed to the traffic service
};

// The text must be plain decimal digits. The value divided by 1000 is the period and the remainder
// is the radius in nautical miles. Example: "64025" gives period 64 and radius 25 × 1852 = 46300
// m; "5010" gives 5, raised to 16, and 10 nm. Any other text gives the default period 128 and
// radius 37040 m (20 nm). A period or radius of 0 disables the monitor.
const ParameterCase ParameterCases[] = {
    {"64025", false, 64, 46300.0},
    {"5010", false, 16, 18520.0},      // a period below 16 is raised to 16
    {"15001", false, 16, 1852.0},
    {"17001", false, 17, 1852.0},      // 17 stays 17
    {"1001", false, 16, 1852.0},
    {"16999", false, 16, 999 * 1852.0},
    {"4294967295", false, 4294967, 295 * 1852.0},
    {"4294968297", false, 16, 1852.0},  // wraps past 2^32 to 1001
    {nullptr, false, 128, 37040.0},
    {"", false, 128, 37040.0},
    {"64025 ", false, 128, 37040.0},
    {" 64025", false, 128, 37040.0},
    {"+64025", false, 128, 37040.0},
    {"-64025", false, 128, 37040.0},
    {"64a25", false, 128, 37040.0},
    {"0x5010", false, 128, 37040.0},
    {"999", true, 0, 0},               // period 0
    {"20000", true, 0, 0},             // radius 0
    {"0", true, 0, 0},
    {"000", true, 0, 0},
    {"4294967296", true, 0, 0},        // wraps to 0
};

TEST_F(TrafficMonitorTest, ParameterTextSetsPeriodAndRadius) {
    for (const ParameterCase& c : ParameterCases) {
        SCOPED_TRACE(c.text ? std::string("\"") + c.text + "\"" : std::string("no parameter text"));
        Reload();
        for (const char* name : AllTrafficVars) SetNamedVar(name, 0);
        Gauge(c.text);
        if (c.disabled) {
            // Update at 1e9 would make any running monitor due, so an empty log shows it is
            // disabled rather than merely not due.
            SetNamedVar(UpdateVar, 1e9);
            Pass(ServicePreUpdate);
            Pass(ServicePostUpdate);
            EXPECT_EQ(0u, Calls().size()) << "a refused parameter disables before any service call";
            EXPECT_EQ(0u, TrafficCalls().size());
            continue;
        }
        // One short of the period, the pass starts the monitor but neither scans nor writes
        // update.
        SetNamedVar(UpdateVar, c.period - 1);
        Pass();
        EXPECT_EQ(1u, CountTrafficCalls(SlotRequestInterface)) << "started";
        EXPECT_EQ(0u, CountTrafficCalls(SlotFindObjectsInRadius)) << "one short of the period";
        EXPECT_EQ(0u, WritesTo(UpdateVar));

        SetNamedVar(UpdateVar, c.period);
        Pass();
        std::vector<TrafficCall> searches = Searches();
        ASSERT_EQ(1u, searches.size()) << "due at the period";
        EXPECT_EQ(c.radiusMetres, searches[0].radius);
        // Every first scan asks for at most 8 objects.
        EXPECT_EQ(8u, searches[0].maximum);
        EXPECT_EQ(1.0, NamedVar(UpdateVar));
    }
}

struct MessageCase {
    int32_t message;
    bool acts;  // starts the monitor and runs a pass
};
// Only the pre- and post-update messages act. Every other message in the table leaves both logs
// empty.
const MessageCase MessageCases[] = {
    {ServicePreUpdate, true}, {ServicePostUpdate, true}, {ServiceDestroy, false},
    {ServiceDisconnect, false}, {0, false}, {7, false}, {11, false}, {-1, false},
};

TEST_F(TrafficMonitorTest, OnlyTheTwoUpdateMessagesStartAndRunTheMonitor) {
    for (const MessageCase& c : MessageCases) {
        SCOPED_TRACE(c.message);
        Reload();
        for (const char* name : AllTrafficVars) SetNamedVar(name, 0);
        SetNamedVar(UpdateVar, 128);
        Gauge();
        Pass(c.message);
        EXPECT_EQ(c.acts ? 1u : 0u, CountTrafficCalls(SlotFindObjectsInRadius));
        if (!c.acts) {
            EXPECT_EQ(0u, Calls().size());
            EXPECT_EQ(0u, TrafficCalls().size());
            Pass(ServicePostUpdate);  // still not started: this pass starts it
            EXPECT_EQ(1u, CountTrafficCalls(SlotRequestInterface));
            EXPECT_EQ(1u, CountTrafficCalls(SlotFindObjectsInRadius));
        }
    }
}

// The monitor is already running and the update is due. The listed messages still cause no call at
// all, and a later post-update scans as usual.
TEST_F(TrafficMonitorTest, RunningMonitorIgnoresOtherMessages) {
    Start();
    SetNamedVar(UpdateVar, 128);
    for (int32_t message : {int32_t(ServiceDestroy), int32_t(ServiceDisconnect), 0, 7})
        Pass(message);
    EXPECT_EQ(0u, Calls().size());
    EXPECT_EQ(0u, TrafficCalls().size());
    Pass(ServicePostUpdate);
    EXPECT_EQ(1u, CountTrafficCalls(SlotFindObjectsInRadius)) << "messages 12 and 15 shut nothing down";
}

TEST_F(TrafficMonitorTest, StartUpReachesTheServiceAndLooksUpEveryIdInOrder) {
    for (const char* name : AllTrafficVars) SetNamedVar(name, 0);
    SetNamedVar(UpdateVar, 128);
    Gauge();
    Pass();

    ASSERT_EQ(1u, CountCalls(EntryGetRegisteredService));
    EXPECT_EQ(1u, CountCalls(EntryGetRegisteredService, "ITrafficInfo"));
    // With update at 128, the default period, one pass does the whole start-up: the interface,
    // then five units, then six simulation variables, then the first search.
    const char* const expected[][2] = {
        {"RequestInterface", "ITrafficInfo"},
        {"LookupUnits", "BOOL"}, {"LookupUnits", "ENUM"}, {"LookupUnits", "METERS"},
        {"LookupUnits", "DEGREES"}, {"LookupUnits", "NMILES"},
        {"LookupSimVar", "PLANE LATITUDE"}, {"LookupSimVar", "PLANE LONGITUDE"},
        {"LookupSimVar", "PLANE ALTITUDE"}, {"LookupSimVar", "ENG COMBUSTION"},
        {"LookupSimVar", "IS USER SIM"}, {"LookupSimVar", "MAGVAR"},
        {"FindObjectsInRadius", ""},
    };
    const auto& calls = TrafficCalls();
    ASSERT_EQ(sizeof expected / sizeof expected[0], calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        std::string slot = expected[i][0];
        // Any name not matched earlier maps to FindObjectsInRadius.
        TrafficSlot wanted = slot == "RequestInterface" ? SlotRequestInterface
                             : slot == "LookupUnits"    ? SlotLookupUnits
                             : slot == "LookupSimVar"   ? SlotLookupSimVar
                                                        : SlotFindObjectsInRadius;
        EXPECT_EQ(wanted, calls[i].slot) << slot;
        EXPECT_EQ(expected[i][1], calls[i].text);
    }
    EXPECT_EQ(0u, CountCalls(EntryGetUnitsId)) << "units come from the traffic service";
}

// Ids are fetched once: further scans call only FindObjectsInRadius,
// GetObjectValue and QueryTrafficFlag, and look no variable up again.
TEST_F(TrafficMonitorTest, IdsAndUnitsAreFetchedOnceOverManyScans) {
    // Start is not called, so the first Scan both starts the monitor and scans.
    SetTrafficObjects({User(1), Running(2)});
    for (const char* name : AllTrafficVars) SetNamedVar(name, 0);
    Gauge();
    for (int i = 0; i < 5; ++i) Scan(i % 2 ? ServicePostUpdate : ServicePreUpdate);

    EXPECT_EQ(5u, CountTrafficCalls(SlotFindObjectsInRadius));
    EXPECT_EQ(1u, CountTrafficCalls(SlotRequestInterface));
    // Five units and six simulation variables are each looked up once across the five scans.
    EXPECT_EQ(5u, CountTrafficCalls(SlotLookupUnits));
    EXPECT_EQ(6u, CountTrafficCalls(SlotLookupSimVar));
    EXPECT_EQ(1u, CountCalls(EntryGetRegisteredService));
    EXPECT_EQ(0u, CountCalls(EntryGetUnitsId));
    for (const char* name : AllTrafficVars) {
        SCOPED_TRACE(name);
        EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, name));
    }
    EXPECT_EQ(5u, WritesTo(StateVar));
    EXPECT_EQ(1.0, NamedVar(StateVar));
}

// Describes one way start-up can fail, with the host state that would have let it succeed.
struct StartFailure {
    const char* name;
    void (*arrange)();  // makes the start-up fail
    void (*mend)();     // what would have let it succeed
    unsigned entry;     // the last panel service called
    size_t panelCalls;  // panel service calls of the failed start-up
    size_t trafficCalls;
};

// A missing update variable stops start-up after its single look-up. A missing service stops it
// after two panel calls, the last fetching the service. An unavailable interface stops it after
// the same two panel calls plus one RequestInterface.
const StartFailure StartFailures[] = {
    {"\"ATC traffic update\" missing",
     [] {
         // Every variable except update is created.
         for (const char* name : AllTrafficVars)
             if (std::string(name) != UpdateVar) SetNamedVar(name, 0);
     },
     [] { SetNamedVar(UpdateVar, 1e9); }, EntryFindNamedVar, 1, 0},
    {"no traffic service registered",
     [] {
         RegisterService("ITrafficInfo", nullptr);
         for (const char* name : AllTrafficVars) SetNamedVar(name, 1e9);
     },
     [] { InstallTrafficService(); }, EntryGetRegisteredService, 2, 0},
    {"traffic interface not available",
     [] {
         SetTrafficInterfaceAvailable(false);
         for (const char* name : AllTrafficVars) SetNamedVar(name, 1e9);
     },
     [] { SetTrafficInterfaceAvailable(true); }, EntryGetRegisteredService, 2, 1},
};

TEST_F(TrafficMonitorTest, StartUpFailureDisablesTheMonitorForGood) {
    for (const StartFailure& c : StartFailures) {
        SCOPED_TRACE(c.name);
        Reload();
        SetTrafficObjects({User(1), Running(2)});
        c.arrange();
        // "32010" gives period 32 and radius 10 nautical miles.
        Gauge("32010");
        Pass();
        EXPECT_EQ(c.panelCalls, Calls().size());
        // The last entry is checked only when some panel call was made.
        if (!Calls().empty()) EXPECT_EQ(c.entry, Calls().back().entry);
        EXPECT_EQ(c.trafficCalls, TrafficCalls().size());
        EXPECT_EQ(0u, CountTrafficCalls(SlotLookupUnits));

        // The host is mended and the logs cleared. The three passes that follow must still make no
        // call.
        c.mend();
        ClearAllCalls();
        for (int32_t message : {ServicePreUpdate, ServicePostUpdate, ServicePreUpdate}) Pass(message);
        EXPECT_EQ(0u, Calls().size()) << "disabled: no start-up is tried again";
        EXPECT_EQ(0u, TrafficCalls().size());
    }
}

struct ThrottleCase {
    double update;  // "ATC traffic update" before the pass; the period is 32
    bool scans;
};
// The period is 32: 31.999 and values below are not due, and 32 and above are. Negative infinity
// is never due, but positive infinity is.
const ThrottleCase ThrottleCases[] = {
    {31, false}, {31.999, false}, {32, true}, {33, true}, {1e6, true}, {0, false}, {-5, false},
    {std::numeric_limits<double>::infinity(), true},
    {-std::numeric_limits<double>::infinity(), false},
    {std::nan(""), true},  // a value that does not compare lets the scan run
};

// A pass that is not due reads the update variable and nothing more: no
// traffic service call and no write.
TEST_F(TrafficMonitorTest, ScanRunsOnlyOnceTheUpdateVariableReachesThePeriod) {
    for (const ThrottleCase& c : ThrottleCases) {
        SCOPED_TRACE(c.update);
        Reload();
        SetTrafficObjects({User(1), Running(2)});
        // Period 32 with radius 10 nm, so each update value is compared against 32.
        Start("32010", 32);
        SetNamedVar(UpdateVar, c.update);
        Pass();
        if (!c.scans) {
            // A pass that is not due makes exactly one panel call: it reads update in ENUM units.
            ASSERT_EQ(1u, Calls().size());
            EXPECT_EQ(static_cast<unsigned>(EntryGetNamedVarValue), Calls()[0].entry);
            EXPECT_EQ(UpdateVar, Calls()[0].text);
            EXPECT_EQ(UnitsIdOf("ENUM"), Calls()[0].units);
            EXPECT_EQ(0u, TrafficCalls().size());
            continue;
        }
        EXPECT_EQ(1u, CountTrafficCalls(SlotFindObjectsInRadius));
        EXPECT_EQ(1.0, NamedVar(UpdateVar));
        EXPECT_EQ(1.0, NamedVar(StateVar));

        // The module never raises the variable itself.
        ClearAllCalls();
        // After the scan, update stays at 1, so forty passes of either message never become due.
        for (int i = 0; i < 40; ++i) Pass(i % 2 ? ServicePostUpdate : ServicePreUpdate);
        EXPECT_EQ(0u, TrafficCalls().size());
        EXPECT_EQ(1.0, NamedVar(UpdateVar));
    }
}

}  // namespace
