// How the recorder uses the C runtime it shares with the host: no file access
// and no allocation on the key event path, nothing but its own stream closed
// at deinit, and a failed buffer allocation survived by counting only.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "event_count.h"
#include "import_faults.h"
#include "import_patch.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

// The module's C runtime imports, counted by the fault layer.
long AllocationCalls() {
    return import_faults::Calls("calloc") + import_faults::Calls("malloc") + import_faults::Calls("realloc");
}

class RecorderRuntime : public RecorderTest {
protected:
    void TearDown() override {
        import_faults::Reset();
        RecorderTest::TearDown();
    }
    void CountRuntimeCalls() {
        import_faults::WatchRuntime(module.handle);
        import_faults::Reset();
        ASSERT_TRUE(import_faults::Watch(module.handle, "msvcrt.dll", "fopen"))
            << "the module opens its log through msvcrt's fopen";
        ASSERT_TRUE(import_faults::Watch(module.handle, "msvcrt.dll", "calloc"))
            << "the module allocates its buffer through msvcrt's calloc";
    }
};

// Recorded, counted-only, excluded and buffer-full events touch no file and
// allocate nothing; only an id outside the table opens the log.
TEST_F(RecorderRuntime, KeyEventPathOpensNoFileAndAllocatesNothing) {
    CountRuntimeCalls();
    if (HasFatalFailure()) return;
    for (uint32_t id = 0x10000; id <= 0x1052C; ++id) Event(id, 1, 1);  // logging off
    ClickLamp();
    for (int i = 0; i < 1000; ++i) Event(0x10000 + static_cast<uint32_t>(i) % 1325, i, i);  // on, then full
    EXPECT_EQ(0, import_faults::Calls("fopen"));
    EXPECT_EQ(0, AllocationCalls());
    EXPECT_FALSE(FileExists(LogPath()));
    Event(0x1052D, 1, 1);
    EXPECT_EQ(1, import_faults::Calls("fopen")) << "an id outside the table writes its line at once";
    Message(ServicePreUpdate);
    EXPECT_EQ(2, import_faults::Calls("fopen")) << "one open for a flush of 400 records";
}

// The module and this program share msvcrt.dll, and with it the table of open
// streams: the module's deinit must leave the host's streams open.
TEST_F(RecorderRuntime, HostStreamStaysOpenThroughDeinit) {
    HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    ASSERT_NE(nullptr, runtime);
    void* fcloseOfRuntime = reinterpret_cast<void*>(GetProcAddress(runtime, "fclose"));
    ASSERT_EQ(fcloseOfRuntime, ImportedAddress(module.handle, "msvcrt.dll", "fclose"));
    ASSERT_EQ(reinterpret_cast<void*>(GetProcAddress(runtime, "fopen")),
              ImportedAddress(GetModuleHandleA(nullptr), "msvcrt.dll", "fopen"))
        << "this program's streams live in the same runtime";

    const std::string hostFile = folder + "\\host_stream.txt";
    FILE* hostStream = std::fopen(hostFile.c_str(), "w");
    ASSERT_NE(nullptr, hostStream);
    ASSERT_LE(0, std::fputs("before\n", hostStream));
    ClickLamp();
    Event(0x10000, 1, 1);
    ClickLamp();
    Message(ServiceDisconnect);
    Unload();
    EXPECT_LE(0, std::fputs("after\n", hostStream)) << "the stream was closed by the module";
    EXPECT_EQ(0, std::fclose(hostStream));
    EXPECT_EQ("before\r\nafter\r\n", ReadFileBytes(hostFile));
    EXPECT_EQ(std::string(Header) + "      1  KEY_NULL  1 \r\n" + Trailer, Log());
}

// Init's allocation made to fail: the module loads, counts, records nothing,
// and its write-outs write headers without records.
TEST_F(RecorderRuntime, FailedBufferAllocationCountsAndRecordsNothing) {
    Unload();
    // The table is rewritten between the load and the host's init.
    LoadOptions options;
    options.allowedEntries = RecorderModuleEntries;
    options.beforeInit = [](HMODULE library, std::string*) {
        import_faults::Reset();
        if (!import_faults::Watch(library, "msvcrt.dll", "calloc")) return false;
        import_faults::Fail("calloc", 0, true, 0);
        return true;
    };
    ASSERT_TRUE(LoadModule(BuiltFile(RecorderFile), options, &module)) << module.error;
    gauge = FindGauge(module, "keyquill");
    ASSERT_NE(nullptr, gauge);
    EXPECT_EQ(1, import_faults::Calls("calloc")) << "init asks for the buffer once";
    EXPECT_EQ(1, import_faults::Strikes());
    EXPECT_EQ(1u, KeyEventHookCount());

    ClickLamp();
    for (int i = 0; i < 450; ++i) Event(0x10000, i, i);
    EXPECT_EQ("Events = 00450", RefreshText(gauge));
    EXPECT_EQ("KEY_NULL", TooltipAt(gauge, ReadoutX, ReadoutY));
    Message(ServicePreUpdate);
    EXPECT_FALSE(FileExists(LogPath())) << "no records held, so no flush";
    ClickLamp();
    ClickReset();
    Message(ServiceDisconnect);
    EXPECT_EQ(std::string(Header) + Trailer, Log()) << "reset emptied the log before its header";
    EXPECT_EQ("Events = 00000", RefreshText(gauge));
    Unload();
    EXPECT_EQ(0u, KeyEventHookCount());
    import_faults::Reset();
    Load();  // the next load allocates normally
}

// EventCount stops at the largest count instead of overflowing.
TEST(EventCountStep, SaturatesAtTheLargestCount) {
    const struct {
        int32_t before, after;
    } steps[] = {{0, 1}, {99999, 100000}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    for (const auto& step : steps) EXPECT_EQ(step.after, CountOneMore(step.before)) << step.before;
}

}  // namespace
