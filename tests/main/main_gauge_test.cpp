// The gauge "Main" as a panel drives it: start-up on the first update pass,
// a pass on every later one, shut-down when the gauge is destroyed, and the
// resources it holds in between.
#include <windows.h>
#include <dsound.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "aircraft.h"
#include "fake_dsound_access.h"
#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "panel_services.h"
#include "test_paths.h"
#include "wave_builder.h"

using namespace headless;
using namespace fakes;

namespace {

const uint32_t FuelSelectorEvents[] = {0x101AA, 0x103DB, 0x10408, 0x10410};

class MainGauge : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        folder = MakeScratchFolder("main");
        SetCurrentDirectoryA(folder.c_str());
        ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
        main = CreateGauge(module, "Main");
        ASSERT_NE(nullptr, main);
    }
    void TearDown() override { UnloadModule(&module); }

    size_t OpenCalls() { return SimConnectCalls("SimConnect_Open").size(); }
    size_t CloseCalls() { return SimConnectCalls("SimConnect_Close").size(); }

    Module module;
    GaugeRecord* main = nullptr;
    std::string folder;
};

// Each token value is truncated toward zero before the range test; values
// that are not numbers or do not fit in 32 bits fail their row.
TEST_F(MainGauge, AircraftCheckTruncatesTokenValues) {
    struct Case {
        uint32_t token;
        double value;
        bool starts;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {292, 202.9, true},  {292, 197.99, false}, {292, 198.0, true},     {292, 203.0, false},
        {267, 3, false},     {267, 2.99, true},    {267, 1.99, false},     {93, 1.5, true},
        {290, -0.9, true},   {290, -1.0, false},   {384, 0.999, true},     {296, 411.9, true},
        {294, nan, false},   {300, inf, false},    {302, -inf, false},     {384, 4294967296.0, false},
        {290, 4294967296.0, false}, {290, -2147483648.0, false},
        // 2^32 + 200 and -2^32 + 200 would read 200 if the conversion wrapped.
        {292, 4294967496.0, false}, {292, -4294967096.0, false}, {292, 2147483848.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "token " << c.token << " = " << c.value);
        UnloadModule(&module);
        ResetHost();
        SetMatchingAircraft();
        SetToken(c.token, c.value);
        ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
        main = CreateGauge(module, "Main");
        SendServiceMessage(main, ServicePreUpdate);
        EXPECT_EQ(c.starts ? 1u : 0u, OpenCalls());
        EXPECT_EQ(c.starts ? 1 : 0, OpenSimConnectConnections());
    }
}

// The rows are read in table order and the first failing row ends the check.
TEST_F(MainGauge, AircraftCheckStopsAtTheFirstFailingRow) {
    SetMatchingAircraft();
    SetToken(298, 150);  // row 4
    SendServiceMessage(main, ServicePreUpdate);
    std::vector<int32_t> read;
    for (const ServiceCall& call : Calls())
        if (call.entry == EntryReadTokenVar) read.push_back(call.id);
    EXPECT_EQ((std::vector<int32_t>{267, 93, 292, 298}), read);
    EXPECT_EQ(0u, OpenCalls());
    EXPECT_EQ(0u, CountCalls(EntryGetUnitsId));

    // Disabled for good: a later pass reads nothing.
    ClearCalls();
    SetToken(298, 200);
    SendServiceMessage(main, ServicePostUpdate);
    EXPECT_EQ(0u, Calls().size());
}

TEST_F(MainGauge, StartUpOpensTheConnectionAndRunsTheFirstPassInTheSameMessage) {
    SetMatchingAircraft();
    SetNamedVar("CLIENT UPDATE MASK", 0);
    SetNamedVar("Sound lever", 0);
    SendServiceMessage(main, ServicePostUpdate);

    auto opens = SimConnectCalls("SimConnect_Open");
    ASSERT_EQ(1u, opens.size());
    EXPECT_STREQ("Varnek_Q7T2", opens[0].text);
    EXPECT_EQ(nullptr, opens[0].pointer) << "no window";
    EXPECT_EQ(0u, opens[0].definitionId) << "no user event";
    EXPECT_EQ(nullptr, opens[0].context) << "no event handle";
    EXPECT_EQ(0u, opens[0].configIndex);

    auto subscriptions = SimConnectCalls("SimConnect_SubscribeToSystemEvent");
    ASSERT_EQ(1u, subscriptions.size());
    EXPECT_EQ(opens[0].handle, subscriptions[0].handle);
    EXPECT_EQ(0u, subscriptions[0].definitionId);
    EXPECT_STREQ("frame", subscriptions[0].text);

    auto dispatches = SimConnectCalls("SimConnect_CallDispatch");
    ASSERT_EQ(1u, dispatches.size());
    EXPECT_NE(nullptr, dispatches[0].pointer);
    EXPECT_EQ(nullptr, dispatches[0].context);

    EXPECT_EQ(1u, CountCalls(EntryGetUnitsId, "ENUM"));
    EXPECT_EQ(1u, DSoundCalls("DirectSoundCreate").size());
    // The first pass: the mask and the sound variables were read already.
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, "CLIENT UPDATE MASK"));
    EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, "Sound lever"));

    // Later passes read them again; nothing is started a second time.
    SendServiceMessage(main, ServicePreUpdate);
    SendServiceMessage(main, ServicePostUpdate);
    EXPECT_EQ(1u, OpenCalls());
    EXPECT_EQ(1u, SimConnectCalls("SimConnect_CallDispatch").size());
    size_t maskReads = 0;
    for (const ServiceCall& call : Calls())
        maskReads += call.entry == EntryGetNamedVarValue && call.text == "CLIENT UPDATE MASK";
    EXPECT_EQ(3u, maskReads);
}

// Where calls on the host and on the fakes fell in the one numbering of all
// recorded calls.
uint32_t FirstHostCall(unsigned entry, const std::string& text) {
    for (const ServiceCall& call : Calls())
        if (call.entry == entry && call.text == text) return call.sequence;
    return 0;
}
uint32_t FirstSimConnectCall(const char* function, DWORD definitionId = FakeAnyDefinition) {
    for (const auto& call : SimConnectCalls(function))
        if (definitionId == FakeAnyDefinition || call.definitionId == definitionId) return call.sequence;
    return 0;
}
uint32_t FirstSoundCall(const char* method, int object) {
    for (const auto& call : DSoundCalls(method))
        if (call.object == object) return call.sequence;
    return 0;
}

// The start-up's steps in their order: the aircraft check, the connection,
// "ENUM", the device, the slots, the masked definitions, the "frame"
// subscription, the frame definitions, the dispatch handler, then the first
// pass, whose bridge push comes before its sound update.
TEST_F(MainGauge, StartUpStepsComeInOrder) {
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
    WriteFileBytes("Sound\\Q7T2_Sound\\toggle_switch.wav", wave::PcmFile(wave::Samples(64, 1)));
    SetMatchingAircraft();
    SetNamedVar("CLIENT UPDATE MASK", 0);
    SetNamedVar("Sound toggle switch", 0);
    SendServiceMessage(main, ServicePreUpdate);

    uint32_t lastTokenRead = 0;
    for (const ServiceCall& call : Calls())
        if (call.entry == EntryReadTokenVar) lastTokenRead = call.sequence;
    const struct {
        const char* step;
        uint32_t sequence;
    } steps[] = {
        {"last token read", lastTokenRead},
        {"SimConnect_Open", FirstSimConnectCall("SimConnect_Open")},
        {"GetUnitsId ENUM", FirstHostCall(EntryGetUnitsId, "ENUM")},
        {"DirectSoundCreate", FirstSoundCall("DirectSoundCreate", 0)},
        {"SetCooperativeLevel", FirstSoundCall("SetCooperativeLevel", 0)},
        {"CreateSoundBuffer", FirstSoundCall("CreateSoundBuffer", 0)},
        {"definition 1", FirstSimConnectCall("SimConnect_AddToDataDefinition", 1)},
        {"definition 22", FirstSimConnectCall("SimConnect_AddToDataDefinition", 22)},
        {"subscription", FirstSimConnectCall("SimConnect_SubscribeToSystemEvent")},
        {"definition 23", FirstSimConnectCall("SimConnect_AddToDataDefinition", 23)},
        {"definition 26", FirstSimConnectCall("SimConnect_AddToDataDefinition", 26)},
        {"SimConnect_CallDispatch", FirstSimConnectCall("SimConnect_CallDispatch")},
        {"mask read", FirstHostCall(EntryGetNamedVarValue, "CLIENT UPDATE MASK")},
        {"first sound variable", FirstHostCall(EntryFindNamedVar, "Sound toggle switch")},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(steps[i].step);
        ASSERT_NE(0u, steps[i].sequence) << "step not taken";
        if (i > 0) EXPECT_LT(steps[i - 1].sequence, steps[i].sequence) << "after " << steps[i - 1].step;
    }

    // Every later pass: the bridge first, then the sounds.
    ClearCalls();
    SendServiceMessage(main, ServicePostUpdate);
    EXPECT_LT(FirstHostCall(EntryGetNamedVarValue, "CLIENT UPDATE MASK"),
              FirstHostCall(EntryGetNamedVarValue, "Sound toggle switch"));
}

// Shut-down: the key events, then the slots' buffers, then the device, then
// the connection.
TEST_F(MainGauge, ShutDownStepsComeInOrder) {
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
    WriteFileBytes("Sound\\Q7T2_Sound\\knob.wav", wave::PcmFile(wave::Samples(64, 2)));
    WriteFileBytes("Sound\\wind3.wav", wave::PcmFile(wave::Samples(64, 3)));
    SetMatchingAircraft();
    SendServiceMessage(main, ServicePreUpdate);
    ASSERT_EQ(2, DSoundLiveBuffers());
    SendServiceMessage(main, ServiceDestroy);

    uint32_t lastKeyEvent = 0;
    for (const ServiceCall& call : Calls())
        if (call.entry == EntrySendKeyEvent) lastKeyEvent = call.sequence;
    uint32_t firstBufferRelease = FirstSoundCall("Release", 1);
    uint32_t secondBufferRelease = FirstSoundCall("Release", 2);
    uint32_t deviceRelease = FirstSoundCall("Release", 0);
    uint32_t close = FirstSimConnectCall("SimConnect_Close");
    ASSERT_NE(0u, lastKeyEvent);
    ASSERT_NE(0u, firstBufferRelease);
    EXPECT_LT(lastKeyEvent, firstBufferRelease);
    EXPECT_LT(firstBufferRelease, secondBufferRelease) << "slots in table order";
    EXPECT_LT(secondBufferRelease, deviceRelease);
    EXPECT_LT(deviceRelease, close);
    EXPECT_EQ(0, DSoundLiveBuffers());
}

// Each way the start-up can fail, and what stays open afterwards.
TEST_F(MainGauge, FailedStartUpLeavesNothingOpenAndIsNotRetried) {
    struct Case {
        const char* name;
        void (*arrange)();
        size_t opens;
        size_t closes;
        size_t soundDevices;  // DirectSoundCreate calls
    };
    const Case cases[] = {
        {"aircraft check", [] { SetToken(267, 1); }, 0, 0, 0},
        {"connection refused", [] { SetSimConnectResult("SimConnect_Open", E_FAIL); }, 1, 0, 0},
        {"no sound device", [] { SetDSoundResult("DirectSoundCreate", DSERR_NODRIVER); }, 1, 1, 1},
        {"cooperative level refused", [] { SetDSoundResult("SetCooperativeLevel", DSERR_INVALIDPARAM); }, 1, 1, 1},
        {"device answers a success code that is not 0", [] { SetDSoundResult("DirectSoundCreate", S_FALSE); }, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnloadModule(&module);
        ResetHost();
        SetMatchingAircraft();
        ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
        main = CreateGauge(module, "Main");
        c.arrange();
        SetNamedVar("CLIENT UPDATE MASK", 1);
        SendServiceMessage(main, ServicePreUpdate);
        EXPECT_EQ(c.opens, OpenCalls());
        EXPECT_EQ(c.closes, CloseCalls());
        EXPECT_EQ(0, OpenSimConnectConnections());
        EXPECT_EQ(0, DSoundDeviceReferences());
        EXPECT_EQ(c.soundDevices, DSoundCalls("DirectSoundCreate").size());
        EXPECT_EQ(0u, SimConnectCalls("SimConnect_SubscribeToSystemEvent").size());
        EXPECT_EQ(0u, SimConnectCalls("SimConnect_AddToDataDefinition").size());
        EXPECT_EQ(0u, CountCalls(EntryFindNamedVar, "CLIENT UPDATE MASK")) << "no pass ran";

        // Disabled: later update messages do nothing at all.
        ClearCalls();
        size_t simConnectCalls = SimConnectCalls().size();
        for (int i = 0; i < 3; ++i) SendServiceMessage(main, i % 2 ? ServicePostUpdate : ServicePreUpdate);
        EXPECT_EQ(0u, Calls().size());
        EXPECT_EQ(simConnectCalls, SimConnectCalls().size());
    }
}

// A refused "frame" subscription leaves the module running without the
// per-frame bridge: no frame definitions and no dispatch handler.
TEST_F(MainGauge, RefusedFrameSubscriptionStillRuns) {
    SetMatchingAircraft();
    SetSimConnectResult("SimConnect_SubscribeToSystemEvent", E_FAIL);
    SetNamedVar("CLIENT UPDATE MASK", 0);
    SendServiceMessage(main, ServicePreUpdate);
    EXPECT_EQ(1, OpenSimConnectConnections());
    EXPECT_EQ(0u, SimConnectCalls("SimConnect_CallDispatch").size());
    EXPECT_FALSE(DeliverSimConnectRecord(7));
    for (const auto& call : SimConnectCalls("SimConnect_AddToDataDefinition"))
        EXPECT_LE(call.definitionId, 22u) << "frame row " << call.definitionId << " defined";
    SendServiceMessage(main, ServicePostUpdate);
    EXPECT_EQ(2u, CountCalls(EntryGetNamedVarValue, "CLIENT UPDATE MASK")) << "passes go on";
}

// Shut-down sends the four fuel selector events with value 1 and gives back
// the device and the connection exactly once, whatever state the module is in.
TEST_F(MainGauge, ShutDownSendsFuelSelectorsAndReleasesEverythingOnce) {
    struct Case {
        const char* name;
        bool matching;
        int updatesBefore;
    };
    const Case cases[] = {
        {"running", true, 2},
        {"destroyed before any update", true, 0},
        {"after a failed start-up", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnloadModule(&module);
        ResetHost();
        if (c.matching) SetMatchingAircraft();
        ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
        main = CreateGauge(module, "Main");
        for (int i = 0; i < c.updatesBefore; ++i) SendServiceMessage(main, ServicePreUpdate);
        size_t devices = DSoundCalls("DirectSoundCreate").size();
        size_t opens = OpenCalls();

        SendServiceMessage(main, ServiceDestroy);
        ASSERT_EQ(4u, SentKeyEvents().size());
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(FuelSelectorEvents[i], SentKeyEvents()[i].id);
            EXPECT_EQ(1u, SentKeyEvents()[i].value);
        }
        EXPECT_EQ(opens, CloseCalls()) << "the connection is closed once if it was open";
        EXPECT_EQ(0, OpenSimConnectConnections());
        EXPECT_EQ(0, DSoundDeviceReferences());
        size_t deviceReleases = 0;
        for (const auto& call : DSoundCalls("Release")) deviceReleases += call.object == 0;
        EXPECT_EQ(devices, deviceReleases) << "the device is released once if it was made";

        // Disabled afterwards: updates do nothing, a second destroy only sends
        // the key events again.
        ClearCalls();
        SendServiceMessage(main, ServicePreUpdate);
        EXPECT_EQ(0u, Calls().size());
        EXPECT_EQ(opens, OpenCalls());
        SendServiceMessage(main, ServiceDestroy);
        EXPECT_EQ(8u, SentKeyEvents().size());
        EXPECT_EQ(opens, CloseCalls());
    }
}

// Two instances of "Main" on one panel share one module: one start-up, a
// pass for each instance's messages, and the first destroy stops both.
TEST_F(MainGauge, TwoInstancesShareOneStartUp) {
    SetMatchingAircraft();
    SetNamedVar("CLIENT UPDATE MASK", 0);
    GaugeRecord* second = CreateGauge(module, "Main");
    SendServiceMessage(main, ServicePreUpdate);
    SendServiceMessage(second, ServicePreUpdate);
    SendServiceMessage(main, ServicePostUpdate);
    SendServiceMessage(second, ServicePostUpdate);
    EXPECT_EQ(1u, OpenCalls());
    EXPECT_EQ(4u, CountCalls(EntryGetNamedVarValue, "CLIENT UPDATE MASK"));

    SendServiceMessage(main, ServiceDestroy);
    EXPECT_EQ(1u, CloseCalls());
    ClearCalls();
    SendServiceMessage(second, ServicePreUpdate);
    EXPECT_EQ(0u, Calls().size());
    SendServiceMessage(second, ServiceDestroy);
    EXPECT_EQ(8u, SentKeyEvents().size());
    EXPECT_EQ(1u, CloseCalls());
}

// Messages other than 6, 10 and 12 change nothing, in every state.
TEST_F(MainGauge, OtherMessagesDoNothing) {
    const int32_t others[] = {0, 1, 2, 5, 7, 9, 11, 13, 14, ServiceDisconnect, 16, -1, 0x7FFFFFFF};
    SetMatchingAircraft();
    SetNamedVar("CLIENT UPDATE MASK", 0);
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE(phase);
        ClearCalls();
        size_t simConnectCalls = SimConnectCalls().size();
        size_t dsoundCalls = DSoundCalls().size();
        for (int32_t message : others) SendServiceMessage(main, message, 0xDEADBEEF);
        EXPECT_EQ(0u, Calls().size());
        EXPECT_EQ(simConnectCalls, SimConnectCalls().size());
        EXPECT_EQ(dsoundCalls, DSoundCalls().size());
        EXPECT_EQ(0u, SentKeyEvents().size());
        if (phase == 0) {
            // Still not started: the next update starts the module.
            SendServiceMessage(main, ServicePreUpdate);
            EXPECT_EQ(1u, OpenCalls());
        } else if (phase == 1) {
            // Running: the connection stays open.
            EXPECT_EQ(1, OpenSimConnectConnections());
            SendServiceMessage(main, ServiceDestroy);
            ResetHost();
        }
    }
}

// The sound device is bound to the host's main window, found when the
// module was attached to the process; without one, to no window.
TEST(MainGaugeWindow, SoundDeviceUsesTheHostWindowFoundAtLoad) {
    for (bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow);
        HWND window = withWindow ? CreateHostWindow() : nullptr;
        if (withWindow) ASSERT_NE(nullptr, window);
        ResetHost();
        SetMatchingAircraft();
        Module module;
        ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
        if (window) DestroyHostWindow(window);  // looked up once, at load
        SendServiceMessage(CreateGauge(module, "Main"), ServicePreUpdate);
        auto levels = DSoundCalls("SetCooperativeLevel");
        ASSERT_EQ(1u, levels.size());
        EXPECT_EQ(window, levels[0].window);
        EXPECT_EQ(1u, levels[0].args[0]) << "normal cooperative level";
        UnloadModule(&module);
    }
}

}  // namespace
