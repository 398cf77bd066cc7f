// Finds tones by frequency in a recording of the sound server's output
// (48000 frames a second, 16-bit stereo) and measures where each starts and
// ends and how loud it is.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace tones {

const int FramesPerMs = 48;

// A stretch of the recording in which one frequency sounds. Times are in
// milliseconds from the start of the recording handed over; edges are placed
// where the tone reaches half its level, to about a millisecond.
struct Piece {
    double startMs;
    double endMs;
    double levelDb;      // median over 10 ms windows inside the piece, dB of full scale
    int mergedGaps;      // short breaks bridged inside it
    double longestGapMs; // the longest of them
};

// Amplitude of `frequency` (a multiple of 100 Hz, so that a 10 ms window holds
// whole cycles) in a 10 ms window starting at every millisecond of the
// stereo recording, the channels averaged. Amplitude 1 is full scale.
std::vector<double> Track(const std::vector<int16_t>& stereo, int frequency);

// The pieces of one frequency: windows above `thresholdDb`, pieces less than
// `mergeMs` apart joined (and counted as gaps), blips under 3 ms dropped.
std::vector<Piece> Pieces(const std::vector<int16_t>& stereo, int frequency, double thresholdDb = -26.0,
                          double mergeMs = 300.0);

// The samples of a raw capture file from byte `from` up to byte `to`, cut to
// whole stereo frames.
std::vector<int16_t> ReadCapture(const std::string& path, uint64_t from, uint64_t to);
uint64_t CaptureSize(const std::string& path);

}  // namespace tones
