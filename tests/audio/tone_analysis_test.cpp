// The audio test's ear: tones found by frequency in a synthetic recording,
// with edges, levels and bridged gaps as the audio test relies on them.
#include <gtest/gtest.h>

#include <cmath>

#include "tone_analysis.h"

namespace {

// One sine burst of the synthetic recording: times in ms, amplitude as a fraction of full scale.
struct Burst {
    double startMs, endMs;
    int frequency;
    double amplitude;  // of full scale
};

// A stereo recording of `lengthMs` holding these bursts, each a sine whose
// phase starts where the burst does.
std::vector<int16_t> Recording(double lengthMs, const std::vector<Burst>& bursts) {
    // 48 frames per ms. Burst edges truncate to a frame, so 100.4 ms starts at frame 4819.
    size_t frames = static_cast<size_t>(lengthMs * tones::FramesPerMs);
    std::vector<double> mix(frames);
    for (const Burst& burst : bursts) {
        size_t from = static_cast<size_t>(burst.startMs * tones::FramesPerMs);
        size_t to = static_cast<size_t>(burst.endMs * tones::FramesPerMs);
        // Overlapping bursts add up. Each burst's phase counts from its own first frame, which
        // Track's magnitude ignores.
        for (size_t i = from; i < to && i < frames; ++i)
            mix[i] += burst.amplitude * std::sin(2 * 3.14159265358979323846 * burst.frequency * (i - from) / 48000.0);
    }
    std::vector<int16_t> stereo;
    for (double value : mix) {
        // Both channels get the same sample, so Track's channel average returns the mixed value
        // itself.
        int16_t sample = static_cast<int16_t>(std::lround(value * 32767));
        stereo.push_back(sample);
        stereo.push_back(sample);
    }
    return stereo;
}

TEST(ToneAnalysis, FindsEachToneByItsFrequencyWithItsEdgesAndLevel) {
    // Edges off the millisecond grid, two tones overlapping, one quieter.
    std::vector<int16_t> recording = Recording(
        3000, {{100.4, 700.4, 1600, 0.5}, {500.7, 900.7, 4000, 0.158}, {1500.2, 1800.2, 6400, 0.5}});
    struct Expected {
        int frequency;
        double startMs, endMs, levelDb;
    };
    // 20 log10 0.5 is -6.02 dB and 20 log10 0.158 is -16.03 dB. The 4000 Hz burst overlaps the
    // 1600 Hz one from 500.7 to 700.4 ms, yet each is found on its own.
    const Expected expected[] = {
        {1600, 100.4, 700.4, -6.02},
        {4000, 500.7, 900.7, -16.03},
        {6400, 1500.2, 1800.2, -6.02},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::to_string(e.frequency) + " Hz");
        std::vector<tones::Piece> pieces = tones::Pieces(recording, e.frequency);
        ASSERT_EQ(1u, pieces.size());
        EXPECT_NEAR(e.startMs, pieces[0].startMs, 1.0);
        EXPECT_NEAR(e.endMs, pieces[0].endMs, 1.0);
        EXPECT_NEAR(e.levelDb, pieces[0].levelDb, 0.05);
        EXPECT_EQ(0, pieces[0].mergedGaps);
    }
    EXPECT_TRUE(tones::Pieces(recording, 2400).empty()) << "a frequency that never sounds";
}

TEST(ToneAnalysis, BridgesOnlyGapsShorterThanTheMergeDistance) {
    struct Case {
        double gapMs;
        size_t pieces;
        int mergedGaps;
    };
    // Gaps under the default mergeMs of 300 bridge into one piece holding one gap. Gaps of 320 and
    // 1000 ms leave two pieces, and the first has no gaps.
    const Case cases[] = {{20, 1, 1}, {150, 1, 1}, {290, 1, 1}, {320, 2, 0}, {1000, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("gap of " + std::to_string(c.gapMs) + " ms");
        std::vector<int16_t> recording =
            Recording(3000, {{100, 500, 4400, 0.5}, {500 + c.gapMs, 900 + c.gapMs, 4400, 0.5}});
        std::vector<tones::Piece> pieces = tones::Pieces(recording, 4400);
        ASSERT_EQ(c.pieces, pieces.size());
        EXPECT_EQ(c.mergedGaps, pieces[0].mergedGaps);
        // Merged or not, the first piece starts with the first burst.
        EXPECT_NEAR(100, pieces[0].startMs, 1.0);
        if (c.pieces == 1) {
            EXPECT_NEAR(900 + c.gapMs, pieces[0].endMs, 1.0) << "one piece over both";
            // The bridged gap is measured between half-level edges, so it matches the silence to
            // within 1 ms.
            EXPECT_NEAR(c.gapMs, pieces[0].longestGapMs, 1.0);
        }
    }
}

TEST(ToneAnalysis, AHalfFileChangeOfFrequencyEndsOneToneWhereTheNextBegins) {
    // The same switch at 700 ms that a slot file makes half way. Both frequencies' tracks change
    // over the same 10 ms windows, so one tone's end meets the next one's start.
    std::vector<int16_t> recording = Recording(2000, {{200, 700, 4400, 0.5}, {700, 1200, 6800, 0.5}});
    std::vector<tones::Piece> first = tones::Pieces(recording, 4400), second = tones::Pieces(recording, 6800);
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    EXPECT_NEAR(500, first[0].endMs - first[0].startMs, 1.0);
    EXPECT_NEAR(first[0].endMs, second[0].startMs, 1.0);
}

}  // namespace
