// The sound player's start-up and shut-down as "Main" drives them: the
// device, one buffer per slot filled from its file, and every one of them
// given back at shut-down; without a device nothing is loaded or read.
#include <algorithm>

#include "fake_simconnect_access.h"
#include "panel_services.h"
#include "pe_image.h"
#include "sound_fixture.h"
#include "test_paths.h"
#include "wave_builder.h"

using namespace headless;
using namespace fakes;

namespace {

using SoundStartUp = SoundPanel;

// One load and one pass create the device and load all sixteen slots. Buffers are numbered 1 to 16
// in table order, and object 0 is the device, which is how the later checks address them.
TEST_F(SoundStartUp, OpensTheDeviceAndLoadsEverySlotInTableOrder) {
    LoadPanel();
    Pass();

    std::vector<FakeDSoundCall> creates = DSoundCalls("DirectSoundCreate");
    ASSERT_EQ(1u, creates.size());
    EXPECT_EQ(0u, creates[0].args[0]) << "the default device";
    EXPECT_EQ(0u, creates[0].args[1]) << "no aggregation";
    std::vector<FakeDSoundCall> levels = DSoundCalls("SetCooperativeLevel");
    ASSERT_EQ(1u, levels.size());
    // No host window was created before LoadPanel, so the device is bound to no window.
    // BindsTheDeviceToTheHostWindow covers the opposite case.
    EXPECT_EQ(nullptr, levels[0].window) << "no host window exists here";
    EXPECT_EQ(static_cast<DWORD>(DSSCL_NORMAL), levels[0].args[0]);

    // Each slot opens its own file once, read only with a read buffer, in
    // table order; the primers open the same file twice.
    std::vector<MmioCall> opens;
    // Only the opens are kept, so that opens[row - 1] lines up with the slot table row by row.
    for (const MmioCall& call : MmioCalls())
        if (call.function == "mmioOpenA") opens.push_back(call);
    ASSERT_EQ(16u, opens.size());
    for (int row = 1; row <= 16; ++row) {
        SCOPED_TRACE(SoundSlotFiles[row - 1].variable);
        EXPECT_EQ(SoundSlotFiles[row - 1].file, opens[row - 1].path);
        EXPECT_EQ(static_cast<DWORD>(0x10000), opens[row - 1].flags);
        // Closes are counted by file name, so the two primer rows share one file and each sees its
        // two closes. For example, Primer1 and Primer2 each count 2, while every other row counts
        // 1.
        EXPECT_EQ(row == Primer1 || row == Primer2 ? 2u : 1u, CountMmio("mmioClose", SoundSlotFiles[row - 1].file));
    }
    // Every file opened during loading has been closed by the end of the first pass.
    EXPECT_EQ(0, OpenMmioHandles());

    std::vector<FakeDSoundCall> buffers = DSoundCalls("CreateSoundBuffer");
    ASSERT_EQ(16u, buffers.size());
    for (int row = 1; row <= 16; ++row) {
        SCOPED_TRACE(SoundSlotFiles[row - 1].variable);
        const FakeDSoundCall& call = buffers[row - 1];
        std::string samples = SamplesOfRow(row);
        EXPECT_EQ(DS_OK, call.result) << std::hex << call.result;
        // The fake numbers buffers as they are created, so buffer N belongs to table row N.
        EXPECT_EQ(row, call.created);
        EXPECT_EQ(20u, call.args[0]) << "description without the 3D algorithm";
        EXPECT_EQ(0x82u, call.args[1]) << "volume control, static";
        // The buffer is sized to the data chunk exactly: args[2] equals the sample count of the
        // row's file.
        EXPECT_EQ(samples.size(), call.args[2]);
        EXPECT_EQ(0u, call.args[3]);
        EXPECT_EQ(0u, call.args[5]) << "no aggregation";
        EXPECT_EQ(WAVE_FORMAT_PCM, call.format.wFormatTag);
        EXPECT_EQ(1, call.format.nChannels);
        EXPECT_EQ(8000u, call.format.nSamplesPerSec);
        // The average rate follows from the other fields: 8000 samples per second times a block
        // align of 1 gives 8000 bytes per second.
        EXPECT_EQ(8000u, call.format.nAvgBytesPerSec);
        EXPECT_EQ(1, call.format.nBlockAlign);
        EXPECT_EQ(8, call.format.wBitsPerSample);
        EXPECT_EQ(0, call.format.cbSize);

        FakeDSoundBufferState buffer = DSoundBuffer(row);
        // A single live reference means the loader neither added nor dropped one while filling the
        // buffer.
        EXPECT_EQ(1, buffer.references);
        EXPECT_FALSE(buffer.locked);
        EXPECT_FALSE(buffer.playing);
        EXPECT_EQ(0, buffer.volume) << "the loader sets no volume";
        EXPECT_TRUE(DSoundBufferBytes(row) == samples) << "the whole data chunk";

        // Each buffer is filled through exactly one Lock over its whole length and one matching
        // Unlock of the same length.
        std::vector<FakeDSoundCall> locks = DSoundCalls("Lock", row);
        ASSERT_EQ(1u, locks.size());
        EXPECT_EQ(0u, locks[0].args[0]);
        EXPECT_EQ(samples.size(), locks[0].args[1]);
        EXPECT_EQ(0u, locks[0].args[2]) << "no second region";
        EXPECT_EQ(static_cast<DWORD>(DSBLOCK_ENTIREBUFFER), locks[0].args[3]);
        std::vector<FakeDSoundCall> unlocks = DSoundCalls("Unlock", row);
        ASSERT_EQ(1u, unlocks.size());
        EXPECT_EQ(0u, unlocks[0].args[0]) << "the pointer Lock gave";
        EXPECT_EQ(samples.size(), unlocks[0].args[1]);
        EXPECT_EQ(0u, unlocks[0].args[2]);
        EXPECT_EQ(0u, unlocks[0].args[3]);
    }
    // Loading only fills buffers; volume and playback wait for a slot variable asking for them.
    EXPECT_EQ(0u, DSoundCalls("SetVolume").size());
    EXPECT_EQ(0u, DSoundCalls("Play").size());

    // Shut-down: every buffer in table order, then the device.
    size_t before = DSoundCalls().size();
    ShutDown();
    std::vector<FakeDSoundCall> all = DSoundCalls();
    // Shut-down makes 17 calls: sixteen buffer releases followed by the device release.
    ASSERT_EQ(before + 17, all.size());
    for (int row = 1; row <= 16; ++row) {
        const FakeDSoundCall& call = all[before + row - 1];
        EXPECT_STREQ("Release", call.method);
        EXPECT_EQ(row, call.object);
        EXPECT_EQ(0, call.result);
    }
    EXPECT_STREQ("Release", all[before + 16].method);
    EXPECT_EQ(0, all[before + 16].object);
    // The open count is still 16, the same as after start-up.
    EXPECT_EQ(16u, CountMmio("mmioOpenA")) << "shut-down reads no file";
}

// The device is bound to the host's main window when one existed as the
// module was loaded.
TEST_F(SoundStartUp, BindsTheDeviceToTheHostWindow) {
    // The window must exist before LoadPanel, because the binding is taken from whatever host
    // window exists at load time.
    HWND window = CreateHostWindow();
    ASSERT_NE(nullptr, window);
    LoadPanel();
    Pass();
    std::vector<FakeDSoundCall> levels = DSoundCalls("SetCooperativeLevel");
    ASSERT_EQ(1u, levels.size());
    EXPECT_EQ(window, levels[0].window);
    ShutDown();
    // The window is destroyed only after ShutDown has released the device bound to it.
    DestroyHostWindow(window);
}

// Without a device no file is opened, no slot variable is ever read, the
// connection is closed again and later passes do nothing.
TEST_F(SoundStartUp, WithoutADeviceNothingLoadsOrPlays) {
    struct Case {
        const char* method;
        HRESULT result;
        int deviceReleases;
    };
    // A failed SetCooperativeLevel comes after a successful create, so the device is released
    // once. A failed create leaves nothing to release.
    const Case cases[] = {
        {"DirectSoundCreate", DSERR_NODRIVER, 0},
        {"DirectSoundCreate", S_FALSE, 0},  // only 0 is success
        {"SetCooperativeLevel", DSERR_INVALIDPARAM, 1},
        {"SetCooperativeLevel", DS_NO_VIRTUALIZATION, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " answering " + std::to_string(c.result));
        // Each case starts from a fresh load, so the call logs of earlier cases do not count.
        ClosePanel();
        LoadPanel();
        // The result is injected after LoadPanel but before the first Pass, because the player
        // starts on its first pass and not at load.
        SetDSoundResult(c.method, c.result);
        SetNamedVar("Sound lever", 1);
        Pass();
        // The second pass checks that a player left without a device stays idle.
        Pass();
        EXPECT_EQ(0u, CountMmio("mmioOpenA"));
        EXPECT_EQ(0u, DSoundCalls("CreateSoundBuffer").size());
        EXPECT_EQ(static_cast<size_t>(c.deviceReleases), DSoundCalls("Release", 0).size());
        EXPECT_EQ(0, DSoundDeviceReferences());
        EXPECT_EQ(0u, CountCalls(EntryFindNamedVar));
        EXPECT_EQ(0u, CountCalls(EntryGetNamedVarValue));
        // The connection was opened once, and no open connection remains.
        EXPECT_EQ(1u, SimConnectCalls("SimConnect_Open").size());
        EXPECT_EQ(0, OpenSimConnectConnections());
        size_t calls = DSoundCalls().size();
        ShutDown();
        EXPECT_EQ(calls, DSoundCalls().size()) << "nothing left to release";
    }
}

// "Main" destroyed before any update: there is nothing to release.
TEST_F(SoundStartUp, ShutDownBeforeAnyPassReleasesNothing) {
    LoadPanel();
    // No Pass has run yet, so the player never started and ShutDown has nothing to give back.
    ShutDown();
    EXPECT_EQ(0u, DSoundCalls().size());
    EXPECT_EQ(0u, MmioCalls().size());
    // A pass after shut-down must not start the player.
    Pass();
    EXPECT_EQ(0u, DSoundCalls().size()) << "the player does not start after a shut-down";
}

TEST(SoundImports, DeviceByOrdinalAndFileCallsByName) {
    PeImage image;
    // The built module's import table is read directly, and image.error explains a failed parse.
    ASSERT_TRUE(ReadPeImage(BuiltFile("Varnek_Q7T2.dll"), &image)) << image.error;
    std::vector<std::string> winmm;
    size_t dsound = 0;
    for (const PeImport& import : image.imports) {
        // DLL names in an import table may differ in case, so they are compared
        // case-insensitively.
        if (_stricmp(import.dll.c_str(), "WINMM.dll") == 0) {
            EXPECT_FALSE(import.name.empty()) << "ordinal " << import.ordinal;
            winmm.push_back(import.name);
        }
        if (_stricmp(import.dll.c_str(), "DSOUND.dll") == 0) {
            ++dsound;
            EXPECT_TRUE(import.name.empty());
            // The single DSOUND import is taken by ordinal 1 and carries no name.
            EXPECT_EQ(1u, import.ordinal);
        }
    }
    EXPECT_EQ(1u, dsound);
    // Import order is not fixed, so the names are sorted. Comparing against the sorted list then
    // requires exactly these eight WINMM functions.
    std::sort(winmm.begin(), winmm.end());
    const std::vector<std::string> expected = {"mmioAdvance", "mmioClose",  "mmioDescend", "mmioGetInfo",
                                               "mmioOpenA",   "mmioRead",   "mmioSeek",    "mmioSetInfo"};
    EXPECT_EQ(expected, winmm);
}

}  // namespace
