// Init and deinit called out of their order: a second init without a deinit
// changes nothing (one hook, one buffer, every event recorded once), and a
// deinit without an init, or a second one, is harmless.
#include <windows.h>

#include "host_state.h"
#include "import_patch.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

int AllocationCalls;
void* RealCalloc;
void* __cdecl CountingCalloc(size_t count, size_t size) {
    ++AllocationCalls;
    return reinterpret_cast<void*(__cdecl*)(size_t, size_t)>(RealCalloc)(count, size);
}

class ModuleLifetime : public RecorderTest {
protected:
    void Init() { reinterpret_cast<ModuleRoutine>(module.linkage[1])(); }
    void Deinit() { reinterpret_cast<ModuleRoutine>(module.linkage[2])(); }
};

TEST_F(ModuleLifetime, SecondInitChangesNothing) {
    AllocationCalls = 0;
    RealCalloc = PatchImport(module.handle, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountingCalloc));
    ASSERT_NE(nullptr, RealCalloc);
    ClickLamp();
    Event(0x10000, 1, 1);
    ClearCalls();
    Init();
    EXPECT_EQ(0, AllocationCalls) << "no second buffer";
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
    HMODULE library = LoadLibraryA(BuiltFile(RecorderFile).c_str());
    ASSERT_NE(nullptr, library);
    auto* importTable = reinterpret_cast<ImportTableRecord*>(GetProcAddress(library, reinterpret_cast<LPCSTR>(1)));
    auto* linkage = reinterpret_cast<uint32_t*>(GetProcAddress(library, reinterpret_cast<LPCSTR>(2)));
    ASSERT_NE(nullptr, importTable);
    ASSERT_NE(nullptr, linkage);
    std::vector<void*> services = BuildServiceTable(RecorderModuleEntries);
    importTable->services.table = services.data();
    auto* keyquill = reinterpret_cast<GaugeRecord*>(linkage[6]);

    ClearCalls();
    reinterpret_cast<ModuleRoutine>(linkage[2])();
    EXPECT_TRUE(Calls().empty()) << "a deinit without init calls the host for nothing";
    ClickAt(keyquill, LampX, LampY);
    ClickAt(keyquill, LampX, LampY);
    ClickAt(keyquill, ResetX, ResetY);
    SendServiceMessage(keyquill, ServicePreUpdate);
    SendServiceMessage(keyquill, ServiceDisconnect);
    EXPECT_EQ(0u, KeyEventHookCount());
    EXPECT_EQ(0u, CountCalls(EntryRemoveKeyEventHook));

    reinterpret_cast<ModuleRoutine>(linkage[1])();
    EXPECT_EQ(1u, KeyEventHookCount());
    reinterpret_cast<ModuleRoutine>(linkage[2])();
    EXPECT_EQ(0u, KeyEventHookCount());
    FreeLibrary(library);
    Load();
}

}  // namespace
