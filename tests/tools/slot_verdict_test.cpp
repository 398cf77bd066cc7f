// How soundcheck merges the module's outcome for a slot with its own reading
// of the file. The whole-program tests see only cases where the two agree;
// here the module's side is made up, so that every disagreement shows.
#include <gtest/gtest.h>

#include <windows.h>
#include <dsound.h>

#include "slot_verdict.h"
#include "test_paths.h"
#include "wave_builder.h"

namespace {

SlotOutcome Outcome(bool asked, HRESULT result, bool filled, bool alive) {
    SlotOutcome outcome;
    outcome.path = "slot.wav";
    outcome.bufferAsked = asked;
    outcome.createResult = result;
    // Not the file's format: a loaded slot reports what the module handed over.
    outcome.format.tag = 1;
    outcome.format.channels = 2;
    outcome.format.samplesPerSecond = 44100;
    outcome.format.averageBytesPerSecond = 176400;
    outcome.format.blockAlign = 4;
    outcome.format.bitsPerSample = 16;
    outcome.bytes = 88200;
    outcome.filled = filled;
    outcome.alive = alive;
    return outcome;
}

struct VerdictCase {
    const char* what;
    bool fileThere;
    bool opened;  // the module opened the file (an outcome exists)
    SlotOutcome outcome;
    bool loaded;
    std::string reason;  // exact
};

TEST(SlotVerdict, TheModuleGivesTheVerdictAndDisagreementsAreUnexplained) {
    const VerdictCase cases[] = {
        {"loaded, and the file reads well", true, true, Outcome(true, DS_OK, true, true), true, ""},
        {"loaded, though the file is missing", false, true, Outcome(true, DS_OK, true, true), true,
         "unexplained: the module loaded it, but the file is missing"},
        {"silent, and the file is missing", false, true, Outcome(false, DS_OK, false, false), false,
         "the file is missing"},
        {"never opened", true, false, SlotOutcome(), false, "unexplained: the module never opened the file"},
        {"a good file the device refused", true, true, Outcome(true, DSERR_BADFORMAT, false, false), false,
         "unexplained: the sound device refused the buffer (0x88780064)"},
        {"a good file with no buffer asked for", true, true, Outcome(false, DS_OK, false, false), false,
         "unexplained: the file reads as good PCM, but the module has no sound for it"},
        {"a buffer made but never filled", true, true, Outcome(true, DS_OK, false, true), false,
         "unexplained: the file reads as good PCM, but the module has no sound for it"},
        {"a filled buffer the module let go", true, true, Outcome(true, DS_OK, true, false), false,
         "unexplained: the file reads as good PCM, but the module has no sound for it"},
    };
    std::string folder = MakeScratchFolder("slot_verdict");
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    const SoundSlotFile slot = {"Sound knob", "slot.wav"};
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA("slot.wav");
        if (c.fileThere) WriteFileBytes("slot.wav", wave::PcmFile(wave::Samples(800, 1)));
        SlotReport report = JudgeSlot(slot, c.opened ? &c.outcome : nullptr);
        EXPECT_EQ("Sound knob", report.variable);
        EXPECT_EQ(c.loaded, report.loaded);
        EXPECT_EQ(c.reason, report.reason);
        if (c.loaded) {
            EXPECT_EQ(2, report.format.channels);
            EXPECT_EQ(44100u, report.format.samplesPerSecond);
            EXPECT_DOUBLE_EQ(0.5, report.seconds);
        } else if (c.fileThere) {
            EXPECT_EQ(1, report.format.channels);  // as read: 8000 samples of 8 bits, 800 bytes
            EXPECT_DOUBLE_EQ(0.1, report.seconds);
        }
    }
    SetCurrentDirectoryA(previous);
}

}  // namespace
