/*
 * Turns a raw 16-bit stereo capture into per-millisecond amplitudes of one frequency, and those
 * into timed, levelled pieces. Track correlates each 10 ms window with a sine and cosine table.
 * Pieces thresholds that track, places each edge at the half-level crossing and bridges short
 * gaps, then measures each merged piece with LevelDb over the same track. ReadCapture and
 * CaptureSize read the capture file by byte offsets, cut to whole frames.
 */
#include "tone_analysis.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace tones {

namespace {

// 480 frames: 10 ms at 48 frames per ms, which holds whole cycles of any multiple of 100 Hz.
const int WindowFrames = 10 * FramesPerMs;
const double Pi = 3.14159265358979323846;

// Takes the vector by value, so the sort leaves the caller's data alone. With an even count it
// returns the upper of the two middle values, and for no values it returns 0, which Db turns into
// -200.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Decibels of full scale: 0.5 gives -6.02. Zero gives -200 rather than minus infinity.
double Db(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -200; }

// The level of a piece: only windows that lie wholly inside it, one every
// 10 ms, and only where the tone is present, so that a bridged gap does not
// pull the figure down.
double LevelDb(const std::vector<double>& track, double startMs, double endMs, double threshold) {
    std::vector<double> levels;
    // A track index is the window's start in ms, so hop + 10 <= endMs keeps each window wholly
    // inside. For example, a piece from 100.4 to 700.4 samples hops 101, 111 and so on up to 681.
    for (int hop = static_cast<int>(std::ceil(startMs)); hop + 10 <= endMs && hop < static_cast<int>(track.size());
         hop += 10)
        if (track[hop] >= threshold) levels.push_back(track[hop]);
    return Db(Median(levels));
}

// Where the track crosses `half` between two neighbouring hops, as a time:
// a window centred on a tone's edge holds half of the tone.
double Crossing(const std::vector<double>& track, int before, int after, double half) {
    double a = track[before], b = track[after];
    // Linear interpolation between the two hops, with the midpoint when both are equal. For
    // example, a = 0.1, b = 0.4 and half = 0.25 give a fraction of 0.5.
    double fraction = b != a ? (half - a) / (b - a) : 0.5;
    fraction = std::min(1.0, std::max(0.0, fraction));
    // The 5 ms moves from a window's start to its centre.
    return before + fraction * (after - before) + 5.0;
}

}  // namespace

std::vector<double> Track(const std::vector<int16_t>& stereo, int frequency) {
    size_t frames = stereo.size() / 2;
    std::vector<double> track;
    // Below one window of frames there is no hop at all, and the empty track leaves Pieces with no
    // pieces.
    if (frames < static_cast<size_t>(WindowFrames)) return track;
    std::vector<double> cosines(WindowFrames), sines(WindowFrames);
    for (int i = 0; i < WindowFrames; ++i) {
        // Phase at absolute frame i of the window's table, in radians, at 48000 frames a second.
        double phase = 2 * Pi * frequency * i / (FramesPerMs * 1000.0);
        cosines[i] = std::cos(phase);
        sines[i] = std::sin(phase);
    }
    std::vector<double> mono(frames);
    // Adding both channels and dividing by 65536 averages them and scales 32768 to 1.
    for (size_t i = 0; i < frames; ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;
    // One hop per millisecond while a whole window fits. A 3000 ms recording (144000 frames) gives
    // hops 0 to 2990.
    for (size_t hop = 0; hop * FramesPerMs + WindowFrames <= frames; ++hop) {
        // Whole cycles in a window: the phase table repeats every window.
        size_t first = hop * FramesPerMs;
        double re = 0, im = 0;
        for (int i = 0; i < WindowFrames; ++i) {
            // Every hop correlates against the same absolute phase reference. Only the magnitude
            // is kept, so the tone's own starting phase does not matter.
            int at = static_cast<int>((first + i) % WindowFrames);
            re += mono[first + i] * cosines[at];
            im += mono[first + i] * sines[at];
        }
        // 2 / N times the magnitude recovers the sine's amplitude: a sine at 0.5 of full scale
        // reads 0.5.
        track.push_back(2.0 / WindowFrames * std::sqrt(re * re + im * im));
    }
    return track;
}

std::vector<Piece> Pieces(const std::vector<int16_t>& stereo, int frequency, double thresholdDb, double mergeMs) {
    std::vector<double> track = Track(stereo, frequency);
    // -26 dB is about 0.050 in amplitude.
    double threshold = std::pow(10.0, thresholdDb / 20);
    int hops = static_cast<int>(track.size());
    std::vector<Piece> raw;
    // Each run of hops at or above the threshold yields at most one raw piece. hop ends past the
    // run, so each run is visited once.
    for (int hop = 0; hop < hops;) {
        if (track[hop] < threshold) {
            ++hop;
            continue;
        }
        int first = hop;
        while (hop < hops && track[hop] >= threshold) ++hop;
        int last = hop - 1;
        std::vector<double> inside;
        for (int h = first; h <= last; ++h) inside.push_back(track[h]);
        // Edges are found against half the run's median rather than against the threshold, so loud
        // and quiet tones alike get their edges at the half-level point.
        double half = Median(inside) / 2;
        // If half lies below the threshold, rise walks back out of the run. If half lies above it,
        // rise moves forward into the run: a 0.5 tone has half 0.25 against a threshold of 0.05.
        int rise = first;
        while (rise > 0 && track[rise - 1] >= half) --rise;
        while (rise <= last && track[rise] < half) ++rise;
        int fall = last;
        while (fall + 1 < hops && track[fall + 1] >= half) ++fall;
        while (fall >= rise && track[fall] < half) --fall;
        // No hop of the run reaches half, so nothing is recorded.
        if (fall < rise) continue;
        Piece piece = {};
        // At the track's very start or end there is no neighbour to interpolate with, so that
        // hop's window centre is used.
        piece.startMs = rise > 0 ? Crossing(track, rise - 1, rise, half) : rise + 5.0;
        piece.endMs = fall + 1 < hops ? Crossing(track, fall, fall + 1, half) : fall + 5.0;
        if (piece.endMs - piece.startMs < 3) continue;
        raw.push_back(piece);
    }
    std::vector<Piece> merged;
    for (const Piece& piece : raw) {
        // Raw pieces come in time order, so only the last merged piece can absorb the next one.
        // With mergeMs 300, a 290 ms gap is bridged and a 320 ms gap is not.
        if (!merged.empty() && piece.startMs - merged.back().endMs < mergeMs) {
            Piece& into = merged.back();
            double gap = piece.startMs - into.endMs;
            // Pieces whose half-level edges touch or overlap join without counting a gap.
            if (gap > 0) {
                ++into.mergedGaps;
                into.longestGapMs = std::max(into.longestGapMs, gap);
            }
            into.endMs = std::max(into.endMs, piece.endMs);
        } else {
            merged.push_back(piece);
        }
    }
    // Levels are taken after merging, over the whole merged span. Windows below the threshold,
    // such as those in a bridged gap, are skipped.
    for (Piece& piece : merged) piece.levelDb = LevelDb(track, piece.startMs, piece.endMs, threshold);
    return merged;
}

uint64_t CaptureSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Returns 0 when the file's attributes cannot be read, for example when it does not exist.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<int16_t> ReadCapture(const std::string& path, uint64_t from, uint64_t to) {
    // Both ends round down to a whole 4-byte frame of two 16-bit samples: from 10 and to 1023
    // become 8 and 1020.
    from -= from % 4;
    to -= to % 4;
    std::vector<int16_t> samples;
    if (to <= from) return samples;
    // Read, write and delete sharing let the file be opened while another handle still holds it
    // for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return samples;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(from);
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    samples.resize(static_cast<size_t>((to - from) / 2));
    DWORD got = 0;
    ReadFile(file, samples.data(), static_cast<DWORD>(to - from), &got, nullptr);
    CloseHandle(file);
    // A short read is cut to whole frames: 1022 bytes read keep 255 frames, which is 510 samples.
    samples.resize(got / 4 * 2);
    return samples;
}

}  // namespace tones
