// The scenarios of the audio test: what a panel script writes when, and what
// the recording must then show. Only what the recording measures exactly is
// checked tightly (lengths, levels); anything timed by the wall clock gets
// 300 ms either way, since the way from Play to the recording varies by that
// much on a busy machine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tone_analysis.h"

const double WallSlackMs = 300;  // any time taken from the wall clock
const double LengthSlackMs = 12; // lengths, from the recording
const double LevelSlackDb = 0.2;

const char* const ShutDownMessage = nullptr;  // a step that sends message 12

struct Step {
    int atMs;
    const char* varName;  // ShutDownMessage: message 12 instead of a write
    double value;
};

struct Event {
    double ms;             // from the scenario's start
    std::string varName;   // empty for message 12
    double value;
    bool byModule;         // the module wrote 0 back
};

// What one scenario left behind: its timeline and its part of the recording.
struct Take {
    std::vector<Event> timeline;
    std::map<int, std::vector<tones::Piece>> pieces;  // by frequency
    double latencyMs = 0;  // recording time minus wall time, from the first tone
};

struct Row {
    std::string scenario, expected, measured;
    bool ok;
};

struct Outcome {
    std::vector<Row> rows;
    bool gapSeen = false;
    bool Ok() const {
        for (const Row& row : rows)
            if (!row.ok) return false;
        return true;
    }
};

typedef void (*CheckProc)(const Take& take, Outcome* outcome);

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    int runMs;                     // passes run this long, then the silence
    std::vector<int> frequencies;  // those allowed to sound
    CheckProc check;
};

std::vector<Scenario> Scenarios();
// The rows of one take: the scenario's own checks, and that nothing else
// sounded.
Outcome Judge(const Scenario& scenario, const Take& take);
// Wall time of a moment of the recording.
double Wall(const Take& take, double recordedMs);
std::string Format(const char* format, ...);
