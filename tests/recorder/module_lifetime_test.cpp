// Init and deinit called out of their order: a second init without a deinit
// changes nothing (one hook, one buffer, every event recorded once), and a
// deinit without an init, or a second one, is harmless.
#include <windows.h>

#include "import_faults.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

class ModuleLifetime : public RecorderTest {
protected:
    void Init() { InitModule(module); }
    void Deinit() { DeinitModule(module); }
};

TEST_F(ModuleLifetime, SecondInitChangesNothing) {
    ASSERT_TRUE(import_faults::Watch(module.handle, "msvcrt.dll", "calloc"));
    import_faults::ResetCounts();
    ClickLamp();
    Event(0x10000, 1, 1);
    ClearCalls();
    Init();
    EXPECT_EQ(0, import_faults::Calls("calloc")) << "no second buffer";
    EXPECT_EQ(0u, CountCalls(EntryAddKeyEventHook));
    EXPECT_EQ(1u, KeyEventHookCount());
    Event(0x10001, 2, 2);
    ClickLamp();
    EXPECT_EQ(std::string(Header) + RecordLine(1, "KEY_NULL", 1) + RecordLine(2, "KEY_REPLAY_STOP", 2), Log())
        << "the record taken before the second init is kept, the one after it taken once";
    EXPECT_EQ("Events = 00002", RefreshText(gauge));
    Unload();
    EXPECT_EQ(0u, KeyEventHookCount()) << "no hook left pointing into the unloaded module";
}

// Deinit twice, then the host's own deinit at unload: one removal in all,
// and a buffer freed once (a second free of it would corrupt the heap the
// module shares with the host).
TEST_F(ModuleLifetime, RepeatedDeinitIsHarmless) {
    ClickLamp();
    Event(0x10000, 1, 1);
    ClearCalls();
    Deinit();
    Deinit();
    EXPECT_EQ(1u, CountCalls(EntryRemoveKeyEventHook));
    EXPECT_EQ(0u, KeyEventHookCount());
    // Clicks and messages with no buffer: switching off and on again writes
    // a header without records, the unload only a trailer.
    ClickLamp();
    ClickLamp();
    Message(ServicePreUpdate);
    Message(ServiceDisconnect);
    EXPECT_EQ(std::string(Header) + Trailer, Log());
    Init();
    EXPECT_EQ(1u, KeyEventHookCount());
    Event(0x10002, 3, 3);
    ClickLamp();
    EXPECT_EQ(std::string(Header) + Trailer + Header + RecordLine(3, "KEY_SELECT_1", 3), Log());
    ClearCalls();
    Unload();
    EXPECT_EQ(1u, CountCalls(EntryRemoveKeyEventHook));
    EXPECT_EQ(0u, KeyEventHookCount());
}

// A library the host never initialised: its deinit asks the host for nothing,
// clicks and messages before init leave no hook, and a later init works.
TEST_F(ModuleLifetime, DeinitAndClicksBeforeInit) {
    Unload();
    Module library;
    LoadOptions options;
    options.allowedEntries = RecorderModuleEntries;
    options.init = false;
    ASSERT_TRUE(LoadModule(BuiltFile(RecorderFile), options, &library)) << library.error;
    GaugeRecord* keyquill = FindGauge(library, "keyquill");
    ASSERT_NE(nullptr, keyquill);

    ClearCalls();
    DeinitModule(library);
    EXPECT_TRUE(Calls().empty()) << "a deinit without init calls the host for nothing";
    ClickAt(keyquill, LampX, LampY);
    ClickAt(keyquill, LampX, LampY);
    ClickAt(keyquill, ResetX, ResetY);
    SendServiceMessage(keyquill, ServicePreUpdate);
    SendServiceMessage(keyquill, ServiceDisconnect);
    EXPECT_EQ(0u, KeyEventHookCount());
    EXPECT_EQ(0u, CountCalls(EntryRemoveKeyEventHook));

    InitModule(library);
    EXPECT_EQ(1u, KeyEventHookCount());
    DeinitModule(library);
    EXPECT_EQ(0u, KeyEventHookCount());
    ReleaseModule(&library);
    Load();
}

}  // namespace
