// The command protocol: what one number written into a slot variable asks of
// the slot's buffer, from an idle slot and from a looping one.
#include <cmath>
#include <limits>

#include "panel_services.h"
#include "sound_fixture.h"

using namespace headless;
using namespace fakes;

namespace {

const DWORD NoCall = 0xFFFFFFFF;

struct CommandCase {
    double value;
    DWORD playFlags;   // flags of the one Play call, NoCall for none
    bool setsVolume;   // one SetVolume call
    LONG volumeSent;   // its argument
    LONG volumeAfter;  // the buffer's volume afterwards (a refused one keeps 0)
};

// From an idle slot at full volume, as the first pass after start-up sees a
// variable the script had already written.
const CommandCase IdleCases[] = {
    {1, 0, false, 0, 0},
    {2, DSBPLAY_LOOPING, false, 0, 0},
    {2.9, DSBPLAY_LOOPING, false, 0, 0},      // the fraction is dropped
    {3, 0, false, 0, 0},
    {9, 0, false, 0, 0},
    {1005, 0, true, -1000, -1000},             // once at -10 dB
    {2002, DSBPLAY_LOOPING, true, -2000, -2000},
    {1601, 0, true, -1600, -1600},
    {12.7, DSBPLAY_LOOPING, true, -10, -10},   // 12: digit 2, volume part 10
    {-12.7, 0, true, 10, 0},                   // -12: digit -2 plays once; +10 refused
    {-2, 0, false, 0, 0},                      // a negative digit never loops
    {-13, 0, true, 10, 0},                     // digit -3, volume part -10
    {10, NoCall, true, -10, -10},              // digit 0: nothing to start
    {-20, NoCall, true, 20, 0},
    {-1000, NoCall, true, 1000, 0},            // +10 dB refused by the device
    {10000, NoCall, true, -10000, -10000},     // silent
    {10010, NoCall, true, -10010, 0},          // below silence: refused
    {10001, 0, true, -10000, -10000},
    {0, NoCall, false, 0, 0},
    {0.9, NoCall, false, 0, 0},
    {-0.9, NoCall, false, 0, 0},
    // Outside the 32-bit range or not a number: read as 0.
    {std::numeric_limits<double>::quiet_NaN(), NoCall, false, 0, 0},
    {std::numeric_limits<double>::infinity(), NoCall, false, 0, 0},
    {-std::numeric_limits<double>::infinity(), NoCall, false, 0, 0},
    {1e12, NoCall, false, 0, 0},
    {-1e12, NoCall, false, 0, 0},
    {2147483647.5, 0, true, -2147483640, 0},   // 7 plays once; the volume is refused
    {-2147483648.5, 0, true, 2147483640, 0},   // -8 plays once; the volume is refused
    {-2147483648.0, 0, true, 2147483640, 0},
    {2147483648.0, NoCall, false, 0, 0},       // one past the largest
    {-2147483649.0, NoCall, false, 0, 0},      // one past the smallest
    {4294967298.0, NoCall, false, 0, 0},       // out of range, not wrapped to 2
    {123456789.7, 0, true, -123456780, 0},     // every bit of a long significand counts
    {1048577.5, 0, true, -1048570, 0},
    {-0.0, NoCall, false, 0, 0},
    {5e-324, NoCall, false, 0, 0},             // the smallest subnormal
};

using SoundCommands = SoundPanel;

TEST_F(SoundCommands, FirstPassActsOnTheValueAlreadyWritten) {
    for (const CommandCase& c : IdleCases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        // A fresh start each time: the slot is idle at full volume.
        ClosePanel();
        LoadPanel();
        SetNamedVar("Sound lever", c.value);
        Pass();

        std::vector<FakeDSoundCall> plays = DSoundCalls("Play");
        if (c.playFlags == NoCall) {
            EXPECT_EQ(0u, plays.size());
        } else {
            ASSERT_EQ(1u, plays.size());
            EXPECT_EQ(Lever, plays[0].object);
            EXPECT_EQ(0u, plays[0].args[0]);
            EXPECT_EQ(0u, plays[0].args[1]);
            EXPECT_EQ(c.playFlags, plays[0].args[2]);
        }
        std::vector<FakeDSoundCall> volumes = DSoundCalls("SetVolume");
        if (!c.setsVolume) {
            EXPECT_EQ(0u, volumes.size());
        } else {
            ASSERT_EQ(1u, volumes.size());
            EXPECT_EQ(Lever, volumes[0].object);
            EXPECT_EQ(c.volumeSent, static_cast<LONG>(volumes[0].args[0]));
        }
        EXPECT_EQ(c.volumeAfter, DSoundBuffer(Lever).volume);
        EXPECT_EQ(0u, DSoundCalls("Stop").size()) << "an idle slot is not stopped";
        EXPECT_EQ(0u, DSoundCalls("GetStatus").size()) << "no status asked in the pass that acts";
        EXPECT_EQ(0u, WritesTo("Sound lever"));

        // The volume reaches the buffer before the sound starts.
        if (c.setsVolume && c.playFlags != NoCall) {
            std::vector<FakeDSoundCall> all = DSoundCalls();
            size_t volumeAt = 0, playAt = 0;
            for (size_t i = 0; i < all.size(); ++i) {
                if (std::string("SetVolume") == all[i].method) volumeAt = i;
                if (std::string("Play") == all[i].method) playAt = i;
            }
            EXPECT_LT(volumeAt, playAt);
        }
    }
}

struct LoopingCase {
    double value;
    bool stops;        // Stop, then SetCurrentPosition(0)
    DWORD playFlags;   // NoCall for no Play
    bool setsVolume;
    LONG volumeSent;
};

// From a slot looping at full volume, a quarter of the way into its sound.
const LoopingCase LoopingCases[] = {
    {0, true, NoCall, false, 0},
    {10, true, NoCall, true, -10},
    {1000, true, NoCall, true, -1000},         // stops, -10 dB for the next start
    {-1000, true, NoCall, true, 1000},
    {2, false, NoCall, false, 0},              // no change
    {502, false, NoCall, true, -500},          // the loop goes on at -5 dB
    {1, false, 0, false, 0},                   // runs on once to its end
    {3, false, 0, false, 0},
    {-2, false, 0, false, 0},
    {1001, false, 0, true, -1000},
};

TEST_F(SoundCommands, ChangesToALoopingSlot) {
    for (const LoopingCase& c : LoopingCases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        ClosePanel();
        LoadPanel();
        PassWith("Sound lever", 2);
        const FakeDSoundBufferState before = DSoundBuffer(Lever);
        ASSERT_TRUE(before.playing && before.looping);
        AdvanceDSound(static_cast<DWORD>(before.size / BytesPerMillisecond / 4));
        const DWORD position = DSoundBuffer(Lever).position;
        ASSERT_NE(0u, position);
        size_t calls = DSoundCalls().size();

        PassWith("Sound lever", c.value);
        std::vector<FakeDSoundCall> all = DSoundCalls();
        std::vector<std::string> methods;
        for (size_t i = calls; i < all.size(); ++i) methods.push_back(all[i].method);
        std::vector<std::string> expected;
        if (c.setsVolume) expected.push_back("SetVolume");
        if (c.stops) {
            expected.push_back("Stop");
            expected.push_back("SetCurrentPosition");
        }
        if (c.playFlags != NoCall) expected.push_back("Play");
        if (!c.stops && c.playFlags == NoCall) expected.push_back("GetStatus");  // same digit, still sounding
        EXPECT_EQ(expected, methods);
        for (size_t i = calls; i < all.size(); ++i) {
            EXPECT_EQ(Lever, all[i].object);
            if (std::string("SetVolume") == all[i].method) EXPECT_EQ(c.volumeSent, static_cast<LONG>(all[i].args[0]));
            if (std::string("SetCurrentPosition") == all[i].method) EXPECT_EQ(0u, all[i].args[0]);
            if (std::string("Play") == all[i].method) EXPECT_EQ(c.playFlags, all[i].args[2]);
        }
        FakeDSoundBufferState after = DSoundBuffer(Lever);
        EXPECT_EQ(!c.stops, after.playing != FALSE);
        EXPECT_EQ(c.stops ? 0u : position, after.position) << "playing again neither stops nor rewinds";
        if (!c.stops) EXPECT_EQ(c.playFlags == NoCall, after.looping != FALSE);
        EXPECT_EQ(0u, WritesTo("Sound lever"));
    }
}

}  // namespace
