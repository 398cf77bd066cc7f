// Slots over many passes while the fake device plays: one-shots that end and
// are written back, loops that go on, stops and rewinds, failed plays that
// reload the file, and the cost of a pass in host and file calls.
#include <limits>
#include <vector>

#include "panel_services.h"
#include "sound_fixture.h"
#include "wave_builder.h"

using namespace headless;
using namespace fakes;

namespace {

using SoundPasses = SoundPanel;

DWORD LengthMs(int row) { return static_cast<DWORD>(SamplesOfRow(row).size() / BytesPerMillisecond); }

TEST_F(SoundPasses, OneShotPlaysOnceAndIsWrittenBackAfterItEnds) {
    LoadPanel();
    PassWith("Sound lever", 1);
    ASSERT_TRUE(DSoundBuffer(Lever).playing);
    AdvanceDSound(LengthMs(Lever) - 1);
    Pass();
    EXPECT_EQ(1, NamedVar("Sound lever")) << "still sounding";
    EXPECT_EQ(0u, WritesTo("Sound lever"));
    AdvanceDSound(1);
    EXPECT_FALSE(DSoundBuffer(Lever).playing);
    Pass();
    EXPECT_EQ(0, NamedVar("Sound lever"));
    EXPECT_EQ(1u, WritesTo("Sound lever"));
    EXPECT_EQ(UnitsIdOf("ENUM"), LastUnitsWritten("Sound lever"));
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(1u, DSoundCalls("Play").size());
    EXPECT_EQ(1u, WritesTo("Sound lever"));
    EXPECT_EQ(2u, DSoundCalls("GetStatus", Lever).size()) << "asked only while the one-shot was recorded";
}

TEST_F(SoundPasses, LoopSoundsUntilStoppedAndIsNeverWrittenBack) {
    LoadPanel();
    PassWith("Sound lever", 2);
    for (int i = 0; i < 5; ++i) {
        AdvanceDSound(LengthMs(Lever) * 3 / 2);
        Pass();
    }
    EXPECT_TRUE(DSoundBuffer(Lever).playing);
    EXPECT_EQ(2, NamedVar("Sound lever"));
    EXPECT_EQ(0u, WritesTo("Sound lever"));
    EXPECT_EQ(1u, DSoundCalls("Play").size());

    // 0 stops and rewinds; a later 2 starts from the beginning.
    AdvanceDSound(LengthMs(Lever) / 3);
    ASSERT_NE(0u, DSoundBuffer(Lever).position);
    PassWith("Sound lever", 0);
    EXPECT_FALSE(DSoundBuffer(Lever).playing);
    EXPECT_EQ(0u, DSoundBuffer(Lever).position);
    EXPECT_EQ(0u, WritesTo("Sound lever"));
    PassWith("Sound lever", 2);
    EXPECT_TRUE(DSoundBuffer(Lever).playing);
    EXPECT_EQ(0u, DSoundBuffer(Lever).position);
}

TEST_F(SoundPasses, LoopTurnedIntoAOneShotRunsToItsEndThenReadsZero) {
    LoadPanel();
    PassWith("Sound lever", 2);
    AdvanceDSound(LengthMs(Lever) * 5 / 2);  // half way through the third round
    DWORD position = DSoundBuffer(Lever).position;
    PassWith("Sound lever", 1);
    EXPECT_FALSE(DSoundBuffer(Lever).looping);
    EXPECT_EQ(position, DSoundBuffer(Lever).position);
    EXPECT_EQ(0u, DSoundCalls("Stop").size());
    AdvanceDSound(LengthMs(Lever) / 2 - 1);
    Pass();
    EXPECT_EQ(1, NamedVar("Sound lever"));
    AdvanceDSound(1);
    Pass();
    EXPECT_EQ(0, NamedVar("Sound lever"));
}

// The write-back clears the volume part too, so the next pass sets the
// buffer back to full volume.
TEST_F(SoundPasses, WriteBackReturnsTheSlotToFullVolume) {
    LoadPanel();
    PassWith("Sound lever", 1601);
    EXPECT_EQ(-1600, DSoundBuffer(Lever).volume);
    AdvanceDSound(LengthMs(Lever));
    Pass();
    EXPECT_EQ(0, NamedVar("Sound lever"));
    Pass();
    std::vector<FakeDSoundCall> volumes = DSoundCalls("SetVolume", Lever);
    ASSERT_EQ(2u, volumes.size());
    EXPECT_EQ(0u, volumes[1].args[0]);
    EXPECT_EQ(0, DSoundBuffer(Lever).volume);
}

// The same digit written again before the write-back is no new request.
TEST_F(SoundPasses, RepeatedOneShotBeforeTheWriteBackIsNoNewRequest) {
    LoadPanel();
    PassWith("Sound lever", 1);
    AdvanceDSound(LengthMs(Lever) / 2);
    PassWith("Sound lever", 1);
    AdvanceDSound(LengthMs(Lever));
    Pass();
    EXPECT_EQ(0, NamedVar("Sound lever"));
    Pass();
    EXPECT_EQ(1u, DSoundCalls("Play").size());
    EXPECT_FALSE(DSoundBuffer(Lever).playing);

    // Once it reads 0, a new 1 plays the ended sound from its start.
    PassWith("Sound lever", 1);
    EXPECT_EQ(2u, DSoundCalls("Play").size());
    EXPECT_TRUE(DSoundBuffer(Lever).playing);
    EXPECT_EQ(0u, DSoundBuffer(Lever).position);
}

TEST_F(SoundPasses, BothPrimersSoundTogetherFromBuffersOfTheirOwn) {
    LoadPanel();
    SetNamedVar("Sound primer:1", 1);
    SetNamedVar("Sound primer:2", 1);
    Pass();
    FakeDSoundBufferState first = DSoundBuffer(Primer1), second = DSoundBuffer(Primer2);
    EXPECT_TRUE(first.playing);
    EXPECT_TRUE(second.playing);
    EXPECT_TRUE(DSoundBufferBytes(Primer1) == DSoundBufferBytes(Primer2));
    EXPECT_EQ(1u, DSoundCalls("Play", Primer1).size());
    EXPECT_EQ(1u, DSoundCalls("Play", Primer2).size());
    AdvanceDSound(LengthMs(Primer1));
    Pass();
    EXPECT_EQ(0, NamedVar("Sound primer:1"));
    EXPECT_EQ(0, NamedVar("Sound primer:2"));
}

// A slot whose variable does not exist is looked up on every pass, never
// plays, and keeps the buffer it loaded until the variable appears.
TEST_F(SoundPasses, MissingVariableIsLookedUpEachPassUntilItExists) {
    LoadPanel();
    for (int row = 1; row <= 16; ++row)
        if (row != Wind) SetNamedVar(SoundSlotFiles[row - 1].variable, 0);
    for (int i = 0; i < 4; ++i) Pass();
    EXPECT_EQ(4u, CountCalls(EntryFindNamedVar, "Sound wind"));
    for (int row = 1; row <= 16; ++row)
        if (row != Wind) EXPECT_EQ(1u, CountCalls(EntryFindNamedVar, SoundSlotFiles[row - 1].variable)) << SoundSlotFiles[row - 1].variable;
    EXPECT_EQ(1, DSoundBuffer(Wind).references);

    PassWith("Sound wind", 2);
    EXPECT_TRUE(DSoundBuffer(Wind).playing);
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(5u, CountCalls(EntryFindNamedVar, "Sound wind")) << "found once, never looked up again";
    EXPECT_EQ(1u, DSoundCalls("Play", Wind).size());
    EXPECT_EQ(1u, DSoundCalls("Play").size());
}

// Per pass and slot: one variable read; a status query only while a command
// is recorded; no buffer call for a slot whose number did not change; no
// file touched.
TEST_F(SoundPasses, APassCostsOneReadPerSlotAndNothingMoreWhenIdle) {
    LoadPanel();
    for (int row = 1; row <= 16; ++row) SetNamedVar(SoundSlotFiles[row - 1].variable, row == Wiper ? 2 : 0);
    Pass();
    ClearCalls();
    ClearMmioCalls();
    size_t deviceCalls = DSoundCalls().size();
    const int passes = 10;
    for (int i = 0; i < passes; ++i) {
        AdvanceDSound(40);
        Pass();
    }
    for (const SoundSlotFile& slot : SoundSlotFiles) {
        SCOPED_TRACE(slot.variable);
        EXPECT_EQ(static_cast<size_t>(passes), CountCalls(EntryGetNamedVarValue, slot.variable));
        EXPECT_EQ(0u, CountCalls(EntryFindNamedVar, slot.variable));
        EXPECT_EQ(0u, CountCalls(EntrySetNamedVarValue, slot.variable));
    }
    std::vector<FakeDSoundCall> all = DSoundCalls();
    EXPECT_EQ(deviceCalls + passes, all.size());
    for (size_t i = deviceCalls; i < all.size(); ++i) {
        EXPECT_STREQ("GetStatus", all[i].method);
        EXPECT_EQ(Wiper, all[i].object);
    }
    EXPECT_EQ(0u, MmioCalls().size()) << "passes read no file";
}

// A failed status query counts as not playing.
TEST_F(SoundPasses, FailedStatusQueryEndsTheSound) {
    LoadPanel();
    PassWith("Sound lever", 2);
    SetDSoundObjectResult("GetStatus", Lever, DSERR_GENERIC, 1);
    Pass();
    EXPECT_EQ(0, NamedVar("Sound lever"));
    EXPECT_EQ(1u, WritesTo("Sound lever"));
    // The slot is idle now: later passes neither write nor play.
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(1u, WritesTo("Sound lever"));
    EXPECT_EQ(1u, DSoundCalls("Play", Lever).size());
}

// Failures of Stop, SetCurrentPosition and SetVolume are ignored: the slot
// records the new number anyway and does not try again.
TEST_F(SoundPasses, RefusedStopAndVolumeAreNotRetried) {
    LoadPanel();
    PassWith("Sound lever", 2);
    AdvanceDSound(LengthMs(Lever) / 2);
    SetDSoundObjectResult("Stop", Lever, DSERR_GENERIC, 1);
    SetDSoundObjectResult("SetVolume", Lever, DSERR_GENERIC, 1);
    PassWith("Sound lever", 300);
    EXPECT_EQ(0u, DSoundCalls("SetCurrentPosition").size()) << "no rewind after a failed stop";
    EXPECT_TRUE(DSoundBuffer(Lever).playing);
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(1u, DSoundCalls("Stop").size());
    EXPECT_EQ(1u, DSoundCalls("SetVolume").size());
    EXPECT_EQ(0u, WritesTo("Sound lever"));

    SetDSoundObjectResult("SetCurrentPosition", Lever, DSERR_GENERIC, 1);
    PassWith("Sound lever", 2);
    PassWith("Sound lever", 0);
    EXPECT_EQ(1u, DSoundCalls("SetCurrentPosition").size());
    PassWith("Sound lever", 10);
    EXPECT_EQ(2u, DSoundCalls("Stop").size());
}

// A play that fails loads the slot's file into a new buffer and plays that
// once; the old buffer is released. The new buffer starts at full volume.
TEST_F(SoundPasses, FailedPlayReloadsTheFileOnce) {
    const HRESULT results[] = {DSERR_BUFFERLOST, S_FALSE};
    for (HRESULT result : results) {
        SCOPED_TRACE(result);
        ClosePanel();
        LoadPanel();
        PassWith("Sound lever", 1000);
        EXPECT_EQ(-1000, DSoundBuffer(Lever).volume);
        ClearMmioCalls();
        SetDSoundObjectResult("Play", Lever, result, 1);
        PassWith("Sound lever", 1002);
        EXPECT_EQ(0, DSoundBuffer(Lever).references) << "the old buffer is released";
        std::vector<int> created = CreatedBuffers();
        ASSERT_EQ(17u, created.size());
        int fresh = created.back();
        EXPECT_EQ(1, DSoundBuffer(fresh).references);
        EXPECT_TRUE(DSoundBufferBytes(fresh) == SamplesOfRow(Lever));
        std::vector<FakeDSoundCall> plays = DSoundCalls("Play", fresh);
        ASSERT_EQ(1u, plays.size());
        EXPECT_EQ(static_cast<DWORD>(DSBPLAY_LOOPING), plays[0].args[2]);
        EXPECT_EQ(0, DSoundBuffer(fresh).volume) << "the recorded volume is not sent to the new buffer";
        EXPECT_EQ(0u, DSoundCalls("SetVolume", fresh).size());
        EXPECT_EQ(1u, CountMmio("mmioOpenA"));
        EXPECT_EQ(SoundSlotFiles[Lever - 1].file, MmioCalls()[0].path);

        // The new buffer carries on as the slot's own.
        PassWith("Sound lever", 2);
        EXPECT_EQ(1u, DSoundCalls("SetVolume", fresh).size());
        PassWith("Sound lever", 0);
        EXPECT_EQ(1u, DSoundCalls("Stop", fresh).size());
    }
}

// A slot without a buffer: each new non-zero digit tries the file again;
// nothing sounds and the next pass writes 0.
TEST_F(SoundPasses, SlotWithoutASoundTriesItsFileOnEachNewRequest) {
    RemoveSoundFile(SoundSlotFiles[Lever - 1].file);
    LoadPanel();
    PassWith("Sound lever", 2);
    EXPECT_EQ(2u, CountMmio("mmioOpenA", SoundSlotFiles[Lever - 1].file)) << "start-up and the request";
    EXPECT_EQ(15u, CreatedBuffers().size());
    EXPECT_EQ(2, NamedVar("Sound lever"));
    Pass();
    EXPECT_EQ(0, NamedVar("Sound lever")) << "written back on the pass after the request";
    Pass();
    EXPECT_EQ(2u, CountMmio("mmioOpenA", SoundSlotFiles[Lever - 1].file));

    // The file turns up: the next request loads and plays it.
    WriteSoundFile(SoundSlotFiles[Lever - 1].file, wave::PcmFile(SamplesOfRow(Lever)));
    PassWith("Sound lever", 1);
    std::vector<int> created = CreatedBuffers();
    ASSERT_EQ(16u, created.size());
    EXPECT_TRUE(DSoundBuffer(created.back()).playing);
    EXPECT_EQ(0u, DSoundCalls("GetStatus").size()) << "a slot without a buffer asks the device nothing";
}

// Playing fails and the file has vanished meanwhile: the old buffer goes and
// the slot ends without one.
TEST_F(SoundPasses, FailedPlayWithTheFileGoneLeavesTheSlotSilent) {
    LoadPanel();
    Pass();
    RemoveSoundFile(SoundSlotFiles[Lever - 1].file);
    SetDSoundObjectResult("Play", Lever, DSERR_BUFFERLOST, 1);
    PassWith("Sound lever", 1);
    EXPECT_EQ(0, DSoundBuffer(Lever).references);
    EXPECT_EQ(16u, CreatedBuffers().size());
    EXPECT_EQ(15, DSoundLiveBuffers());
    Pass();
    EXPECT_EQ(0, NamedVar("Sound lever"));
}

// A pass leaves alone a slot whose variable holds the same number as on the
// last pass that acted on it. These sequences tell that apart from a slot
// that merely reads the same number again after something else changed: the
// write-back, a sound that ended, a zero of the other sign, a NaN.
enum StepKind { WriteValue, RunPass, EndOfSound };
struct Step {
    StepKind kind;
    double value;  // for WriteValue
};
struct RepeatCase {
    const char* name;
    std::vector<Step> steps;
    size_t plays, stops, volumes, writeBacks;
    bool playingAfter;
    LONG volumeAfter;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();

const RepeatCase RepeatCases[] = {
    {"a one-shot written again right after its write-back plays again",
     {{WriteValue, 1}, {RunPass, 0}, {EndOfSound, 0}, {RunPass, 0}, {WriteValue, 1}, {RunPass, 0}}, 2, 0, 0, 1, true, 0},
    {"the same with a volume part: no new volume, the sound plays again",
     {{WriteValue, 1601}, {RunPass, 0}, {EndOfSound, 0}, {RunPass, 0}, {WriteValue, 1601}, {RunPass, 0}}, 2, 0, 1, 1, true, -1600},
    {"a failed status query ends the loop; 2 written again loops again",
     {{WriteValue, 2}, {RunPass, 0}, {EndOfSound, 0}, {RunPass, 0}, {WriteValue, 2}, {RunPass, 0}, {RunPass, 0}}, 2, 0, 0, 1, true, 0},
    {"-0.0 after 0.0 asks nothing",
     {{WriteValue, 0.0}, {RunPass, 0}, {WriteValue, -0.0}, {RunPass, 0}, {WriteValue, 0.0}, {RunPass, 0}}, 0, 0, 0, 0, false, 0},
    {"-0.0 stops a loop once",
     {{WriteValue, 2}, {RunPass, 0}, {WriteValue, -0.0}, {RunPass, 0}, {RunPass, 0}, {WriteValue, 0.0}, {RunPass, 0}}, 1, 1, 0, 0, false, 0},
    {"NaN stops a loop and sets full volume once; 2 then loops again",
     {{WriteValue, 502}, {RunPass, 0}, {WriteValue, NaN}, {RunPass, 0}, {RunPass, 0}, {WriteValue, 2}, {RunPass, 0}}, 2, 1, 2, 0, true, 0},
    {"a loop written 0 and back to 2 between passes goes on unseen",
     {{WriteValue, 2}, {RunPass, 0}, {WriteValue, 0}, {WriteValue, 2}, {RunPass, 0}, {RunPass, 0}}, 1, 0, 0, 0, true, 0},
    {"an idle slot written 1 and back to 0 between passes stays silent",
     {{WriteValue, 0}, {RunPass, 0}, {WriteValue, 1}, {WriteValue, 0}, {RunPass, 0}}, 0, 0, 0, 0, false, 0},
    {"a loop whose volume changes and returns gets both volumes",
     {{WriteValue, 2}, {RunPass, 0}, {WriteValue, 502}, {RunPass, 0}, {WriteValue, 2}, {RunPass, 0}, {RunPass, 0}}, 1, 0, 2, 0, true, 0},
};

TEST_F(SoundPasses, SameNumberAgainActsOnlyWhenTheSlotHasMovedOn) {
    for (const RepeatCase& c : RepeatCases) {
        SCOPED_TRACE(c.name);
        ClosePanel();
        LoadPanel();
        bool looping = false;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case WriteValue:
                SetNamedVar("Sound lever", step.value);
                looping = step.value == 2;
                break;
            case RunPass:
                Pass();
                break;
            case EndOfSound:
                // A loop never ends by itself: its status query fails instead.
                if (looping) SetDSoundObjectResult("GetStatus", Lever, DSERR_GENERIC, 1);
                else AdvanceDSound(LengthMs(Lever));
                break;
            }
        }
        EXPECT_EQ(c.plays, DSoundCalls("Play", Lever).size());
        EXPECT_EQ(c.stops, DSoundCalls("Stop", Lever).size());
        EXPECT_EQ(c.volumes, DSoundCalls("SetVolume", Lever).size());
        EXPECT_EQ(c.writeBacks, WritesTo("Sound lever"));
        EXPECT_EQ(c.playingAfter, DSoundBuffer(Lever).playing);
        EXPECT_EQ(c.volumeAfter, DSoundBuffer(Lever).volume);
    }
}

}  // namespace
