// The cockpit sounds as they are heard: the real systems module in the
// headless host, playing through Wine's own DirectSound into a sound server
// whose output is being recorded (see pulse_session.sh, which gives the
// capture's path in AUDIO_CAPTURE). Every slot's file is a sine of its own
// frequency, so each sound can be found in the recording; the program drives
// "Main" in real time as a panel would, keeps a timeline of what was written
// when, and after each scenario reads back what was recorded meanwhile.
//
// Only what the recording measures exactly is checked tightly (lengths,
// levels); anything timed by the wall clock gets 300 ms either way, since
// the way from Play to the recording varies by that much on a busy machine.
#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "aircraft.h"
#include "headless_host.h"
#include "test_paths.h"
#include "tone_analysis.h"
#include "wave_builder.h"

using namespace headless;

namespace {

const int PassMs = 55;           // a panel cycle
const double WallSlackMs = 300;  // any time taken from the wall clock
const double LengthSlackMs = 12; // lengths, from the recording
const double LevelSlackDb = 0.2;
const int SilenceMs = 1000;      // after every scenario
const int SampleRate = 48000;

struct SlotSound {
    const char* varName;
    const char* wavePath;
    int frequency;        // Hz, multiples of 100
    int lengthMs;
    int secondFrequency;  // 0, or the frequency of the file's second half
};

// Rows 13 and 14 share a file, so they share a frequency.
const SlotSound Sounds[16] = {
    {"Sound toggle switch", "Sound\\Q7T2_Sound\\toggle_switch.wav", 400, 200, 0},
    {"Sound round switch", "Sound\\Q7T2_Sound\\round_switch.wav", 800, 200, 0},
    {"Sound round switch off", "Sound\\Q7T2_Sound\\round_switch_off.wav", 1200, 200, 0},
    {"Sound knob", "Sound\\Q7T2_Sound\\knob.wav", 1600, 600, 0},
    {"Sound button", "Sound\\Q7T2_Sound\\button.wav", 2000, 200, 0},
    {"Sound latch", "Sound\\Q7T2_Sound\\latch.wav", 2400, 200, 0},
    {"Sound click", "Sound\\Q7T2_Sound\\click.wav", 2800, 200, 0},
    {"Sound springloaded", "Sound\\Q7T2_Sound\\springloaded.wav", 3200, 200, 0},
    {"Sound round button", "Sound\\Q7T2_Sound\\round_button.wav", 3600, 200, 0},
    {"Sound lever", "Sound\\Q7T2_Sound\\lever.wav", 4000, 400, 0},
    {"Sound wiper", "Sound\\Q7T2_Sound\\wiper.wav", 4400, 1000, 6800},
    {"Sound fire alert", "Sound\\Q7T2_Sound\\fire_warn.wav", 4800, 400, 0},
    {"Sound primer:1", "Sound\\Q7T2_Sound\\vt9_primer.wav", 5200, 300, 0},
    {"Sound primer:2", "Sound\\Q7T2_Sound\\vt9_primer.wav", 5200, 300, 0},
    {"Sound window slide", "Sound\\canopy_slide.wav", 6000, 300, 0},
    {"Sound wind", "Sound\\wind3.wav", 6400, 300, 0},
};

const SlotSound& Sound(const std::string& varName) {
    for (const SlotSound& sound : Sounds)
        if (varName == sound.varName) return sound;
    std::fprintf(stderr, "no slot %s\n", varName.c_str());
    std::exit(2);
}

// A sine of amplitude one half, 16-bit mono at 48000 Hz; a two-part file
// changes frequency half way.
std::string ToneFile(const SlotSound& sound) {
    int frames = sound.lengthMs * SampleRate / 1000;
    std::string samples;
    for (int i = 0; i < frames; ++i) {
        int frequency = sound.secondFrequency && i >= frames / 2 ? sound.secondFrequency : sound.frequency;
        double value = 0.5 * std::sin(2 * 3.14159265358979323846 * frequency * i / SampleRate);
        int16_t sample = static_cast<int16_t>(std::lround(value * 32767));
        samples += wave::U16(static_cast<uint16_t>(sample));
    }
    return wave::PcmFile(samples, wave::FormatFields(1, 1, SampleRate, 16));
}

// Every frequency some file holds.
std::vector<int> AllFrequencies() {
    std::vector<int> all;
    for (const SlotSound& sound : Sounds) {
        for (int frequency : {sound.frequency, sound.secondFrequency}) {
            bool known = frequency == 0;
            for (int seen : all) known = known || seen == frequency;
            if (!known) all.push_back(frequency);
        }
    }
    return all;
}

double Now() {
    static LARGE_INTEGER start, rate;
    if (!rate.QuadPart) {
        QueryPerformanceFrequency(&rate);
        QueryPerformanceCounter(&start);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (now.QuadPart - start.QuadPart) * 1000.0 / rate.QuadPart;
}

// ---- the panel -------------------------------------------------------------

struct Panel {
    Module module;
    GaugeRecord* main = nullptr;
    bool running = false;
};
Panel panel;

bool LoadPanel() {
    ResetHost();
    if (!LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &panel.module)) {
        std::printf("the module did not load: %s\n", panel.module.error.c_str());
        return false;
    }
    SetMatchingAircraft();
    // The slot variables exist before the first pass, as the panel scripts
    // would have made them.
    for (const SlotSound& sound : Sounds) SetNamedVar(sound.varName, 0);
    panel.main = CreateGauge(panel.module, "Main");
    if (!panel.main) {
        std::printf("no gauge Main\n");
        return false;
    }
    SendServiceMessage(panel.main, 6);  // start-up and the first pass
    panel.running = true;
    return true;
}

void UnloadPanel() {
    if (!panel.module.handle) return;
    if (panel.running) SendServiceMessage(panel.main, 12);
    UnloadModule(&panel.module);
    panel = Panel();
}

// ---- scenarios -------------------------------------------------------------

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

std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void Expect(Outcome* outcome, const std::string& expected, const std::string& measured, bool ok) {
    outcome->rows.push_back(Row{"", expected, measured, ok});
}

// Wall time of a moment of the recording.
double Wall(const Take& take, double recordedMs) { return recordedMs - take.latencyMs; }

std::vector<double> WriteBacks(const Take& take, const std::string& varName) {
    std::vector<double> times;
    for (const Event& event : take.timeline)
        if (event.byModule && event.varName == varName) times.push_back(event.ms);
    return times;
}

double WrittenAt(const Take& take, const std::string& varName, double value) {
    for (const Event& event : take.timeline)
        if (!event.byModule && event.varName == varName && event.value == value) return event.ms;
    return NAN;
}

const std::vector<tones::Piece>& PiecesOf(const Take& take, int frequency) {
    static const std::vector<tones::Piece> none;
    auto found = take.pieces.find(frequency);
    return found == take.pieces.end() ? none : found->second;
}

void ExpectLength(Outcome* outcome, const char* what, const tones::Piece& piece, double lengthMs) {
    double measured = piece.endMs - piece.startMs;
    Expect(outcome, Format("%s %.0f ms +-%.0f", what, lengthMs, LengthSlackMs), Format("%.1f ms", measured),
           std::fabs(measured - lengthMs) <= LengthSlackMs);
}

// Exactly one piece of `frequency`; null (and a failed row) otherwise.
const tones::Piece* OnePiece(const Take& take, Outcome* outcome, int frequency) {
    const auto& pieces = PiecesOf(take, frequency);
    Expect(outcome, Format("one %d Hz tone", frequency), Format("%zu", pieces.size()), pieces.size() == 1);
    return pieces.size() == 1 ? &pieces[0] : nullptr;
}

void CheckOneShot(const Take& take, Outcome* outcome) {
    const SlotSound& knob = Sound("Sound knob");
    const tones::Piece* piece = OnePiece(take, outcome, knob.frequency);
    if (!piece) return;
    ExpectLength(outcome, "sounds the file's length", *piece, knob.lengthMs);
    std::vector<double> backs = WriteBacks(take, knob.varName);
    double ended = Wall(take, piece->endMs);
    bool ok = backs.size() == 1 && backs[0] >= ended - WallSlackMs && backs[0] <= ended + 1500 + WallSlackMs;
    Expect(outcome, "0 written once, after the end, within 1.5 s",
           backs.size() == 1 ? Format("at %.0f ms, tone ended %.0f ms", backs[0], ended)
                             : Format("%zu write-backs", backs.size()),
           ok);
}

void CheckLoopThenStop(const Take& take, Outcome* outcome) {
    const SlotSound& wind = Sound("Sound wind");
    const tones::Piece* piece = OnePiece(take, outcome, wind.frequency);
    if (!piece) return;
    double length = piece->endMs - piece->startMs;
    Expect(outcome, Format("unbroken, at least %d ms", 3 * wind.lengthMs),
           Format("%.0f ms, %d gaps", length, piece->mergedGaps),
           piece->mergedGaps == 0 && length >= 3 * wind.lengthMs);
    double stop = WrittenAt(take, wind.varName, 0);
    double ended = Wall(take, piece->endMs);
    Expect(outcome, "silent within 300 ms of the 0", Format("ended %.0f ms after it", ended - stop),
           std::fabs(ended - stop) <= WallSlackMs);
    Expect(outcome, "never written back", Format("%zu write-backs", WriteBacks(take, wind.varName).size()),
           WriteBacks(take, wind.varName).empty());
}

void CheckVolume(const Take& take, Outcome* outcome) {
    const SlotSound& lever = Sound("Sound lever");
    const auto& pieces = PiecesOf(take, lever.frequency);
    Expect(outcome, "two tones (1, then 1005)", Format("%zu", pieces.size()), pieces.size() == 2);
    if (pieces.size() != 2) return;
    ExpectLength(outcome, "1 sounds", pieces[0], lever.lengthMs);
    ExpectLength(outcome, "1005 sounds", pieces[1], lever.lengthMs);
    double drop = pieces[1].levelDb - pieces[0].levelDb;
    Expect(outcome, Format("1005 is -10.03 dB +-%.1f", LevelSlackDb),
           Format("%.2f dB (%.2f and %.2f dBFS)", drop, pieces[0].levelDb, pieces[1].levelDb),
           std::fabs(drop + 10.03) <= LevelSlackDb);
}

void CheckRestart(const Take& take, Outcome* outcome) {
    const SlotSound& wiper = Sound("Sound wiper");
    double half = wiper.lengthMs / 2.0;
    const auto& first = PiecesOf(take, wiper.frequency);
    const auto& second = PiecesOf(take, wiper.secondFrequency);
    Expect(outcome, "first half sounds before and after the stop", Format("%zu tones", first.size()),
           first.size() >= 2);
    if (first.size() < 2) return;
    const tones::Piece& restart = first[1];
    // The second 2 written.
    double firstTwo = WrittenAt(take, wiper.varName, 2), restartAt = NAN;
    for (const Event& event : take.timeline)
        if (!event.byModule && event.varName == wiper.varName && event.value == 2 && event.ms > firstTwo)
            restartAt = event.ms;
    Expect(outcome, "restart sounds at the second 2", Format("%.0f ms after it", Wall(take, restart.startMs) - restartAt),
           std::fabs(Wall(take, restart.startMs) - restartAt) <= WallSlackMs);
    ExpectLength(outcome, "after the restart the first half sounds whole:", restart, half);
    const tones::Piece* next = nullptr;
    for (const tones::Piece& piece : second)
        if (piece.startMs > restart.startMs) {
            next = &piece;
            break;
        }
    Expect(outcome, "then the second half", next ? Format("%.1f ms after", next->startMs - restart.endMs) : "none",
           next && std::fabs(next->startMs - restart.endMs) <= LengthSlackMs);
}

void CheckLoopThenOnce(const Take& take, Outcome* outcome) {
    const SlotSound& alert = Sound("Sound fire alert");
    const tones::Piece* piece = OnePiece(take, outcome, alert.frequency);
    if (!piece) return;
    double length = piece->endMs - piece->startMs;
    double files = std::round(length / alert.lengthMs);
    Expect(outcome, Format("whole file lengths (%d ms), unbroken", alert.lengthMs),
           Format("%.1f ms = %.0f x %d %+.1f, %d gaps", length, files, alert.lengthMs, length - files * alert.lengthMs,
                  piece->mergedGaps),
           piece->mergedGaps == 0 && files >= 2 && std::fabs(length - files * alert.lengthMs) <= LengthSlackMs);
    double once = WrittenAt(take, alert.varName, 1);
    double ended = Wall(take, piece->endMs);
    Expect(outcome, "ends by the file's end after the 1", Format("%.0f ms after the 1", ended - once),
           ended >= once - WallSlackMs && ended <= once + alert.lengthMs + WallSlackMs);
    std::vector<double> backs = WriteBacks(take, alert.varName);
    Expect(outcome, "then 0 written once, within 1.5 s",
           backs.size() == 1 ? Format("%.0f ms after the end", backs[0] - ended) : Format("%zu write-backs", backs.size()),
           backs.size() == 1 && backs[0] >= ended - WallSlackMs && backs[0] <= ended + 1500 + WallSlackMs);
}

void CheckShutDown(const Take& take, Outcome* outcome) {
    double message = NAN;
    for (const Event& event : take.timeline)
        if (event.varName.empty()) message = event.ms;
    for (const char* name : {"Sound wind", "Sound primer:1", "Sound window slide"}) {
        const SlotSound& sound = Sound(name);
        const auto& pieces = PiecesOf(take, sound.frequency);
        double ended = pieces.empty() ? NAN : Wall(take, pieces.back().endMs);
        // Releasing a buffer also drops what the device had queued of it, so
        // its end shows up earlier than a stop's would, by up to the latency
        // that the first tone measured; sounds that ended long before the
        // message still fail.
        Expect(outcome, Format("%s silent within 300 ms of message 12", name),
               pieces.empty() ? "never sounded" : Format("ended %.0f ms after it", ended - message),
               !pieces.empty() && ended <= message + WallSlackMs &&
                   ended >= message - WallSlackMs - take.latencyMs);
    }
}

std::vector<Scenario> Scenarios() {
    return {
        {"1 on Sound knob", {{0, "Sound knob", 1}}, 2600, {1600}, CheckOneShot},
        {"2, then 0 on Sound wind", {{0, "Sound wind", 2}, {1500, "Sound wind", 0}}, 1900, {6400}, CheckLoopThenStop},
        {"1, then 1005 on Sound lever", {{0, "Sound lever", 1}, {1400, "Sound lever", 1005}}, 3400, {4000},
         CheckVolume},
        {"restart: 2, 0 in the first half, 2 (Sound wiper)",
         {{0, "Sound wiper", 2}, {250, "Sound wiper", 0}, {1250, "Sound wiper", 2}, {2500, "Sound wiper", 0}},
         2900,
         {4400, 6800},
         CheckRestart},
        {"2, then 1 while looping (Sound fire alert)",
         {{0, "Sound fire alert", 2}, {900, "Sound fire alert", 1}},
         3100,
         {4800},
         CheckLoopThenOnce},
        {"message 12 while three loops sound",
         // At -10 dB each, so that together they stay below full scale.
         {{0, "Sound wind", 1002}, {0, "Sound primer:1", 1002}, {0, "Sound window slide", 1002},
          {800, ShutDownMessage, 0}},
         1100,
         {6400, 5200, 6000},
         CheckShutDown},
    };
}

// Runs one scenario in real time and cuts its part out of the recording.
bool Perform(const Scenario& scenario, const std::string& capture, Take* take) {
    // After message 12 only a fresh load plays again.
    if (!panel.running) UnloadPanel();
    if (!panel.module.handle && !LoadPanel()) return false;
    // Let the start-up, or the last scenario, fall silent first.
    Sleep(200);
    double start = Now();
    uint64_t from = tones::CaptureSize(capture);
    size_t next = 0;
    int tick = 0;
    std::vector<double> before(16);
    for (double at = 0; at < scenario.runMs + SilenceMs; at = Now() - start) {
        while (next < scenario.steps.size() && scenario.steps[next].atMs <= at) {
            const Step& step = scenario.steps[next++];
            if (step.varName == ShutDownMessage) {
                SendServiceMessage(panel.main, 12);
                panel.running = false;
                take->timeline.push_back(Event{at, "", 0, false});
            } else {
                SetNamedVar(step.varName, step.value);
                take->timeline.push_back(Event{at, step.varName, step.value, false});
            }
        }
        if (panel.running) {
            for (int i = 0; i < 16; ++i) before[i] = NamedVar(Sounds[i].varName);
            SendServiceMessage(panel.main, 6);
            for (int i = 0; i < 16; ++i)
                if (before[i] != 0 && NamedVar(Sounds[i].varName) == 0)
                    take->timeline.push_back(Event{Now() - start, Sounds[i].varName, 0, true});
        }
        double wait = start + ++tick * PassMs - Now();
        if (wait > 0) Sleep(static_cast<DWORD>(wait));
    }
    // The recording trails the mix a little: wait until it covers the time
    // spent, give or take the latency.
    double spent = Now() - start;
    for (int i = 0; i < 60; ++i) {
        uint64_t size = tones::CaptureSize(capture);
        if (size >= from + static_cast<uint64_t>((spent - 400) * tones::FramesPerMs * 4)) break;
        Sleep(50);
    }
    std::vector<int16_t> samples = tones::ReadCapture(capture, from, tones::CaptureSize(capture));
    double first = NAN;
    for (int frequency : AllFrequencies()) {
        take->pieces[frequency] = tones::Pieces(samples, frequency);
        for (const tones::Piece& piece : take->pieces[frequency])
            if (!(piece.startMs >= first)) first = piece.startMs;
    }
    take->latencyMs = std::isnan(first) ? 0 : first - scenario.steps[0].atMs;
    std::printf("  recorded %.0f ms for %.0f ms of wall time; first tone %.0f ms after the first write\n",
                samples.size() / 2.0 / tones::FramesPerMs, spent, take->latencyMs);
    return true;
}

Outcome Judge(const Scenario& scenario, const Take& take) {
    Outcome outcome;
    for (const auto& entry : take.pieces) {
        bool allowed = false;
        for (int frequency : scenario.frequencies) allowed = allowed || frequency == entry.first;
        for (const tones::Piece& piece : entry.second) {
            if (piece.mergedGaps) outcome.gapSeen = true;
            if (!allowed)
                Expect(&outcome, "no other sound",
                       Format("%d Hz from %.0f to %.0f ms", entry.first, Wall(take, piece.startMs), Wall(take, piece.endMs)),
                       false);
        }
    }
    scenario.check(take, &outcome);
    for (Row& row : outcome.rows) row.scenario = scenario.name;
    return outcome;
}

void PrintTake(const Take& take) {
    for (const Event& event : take.timeline) {
        if (event.varName.empty())
            std::printf("  %6.0f ms  message 12\n", event.ms);
        else
            std::printf("  %6.0f ms  %s %s %g\n", event.ms, event.varName.c_str(),
                        event.byModule ? "written back to" : "=", event.value);
    }
    for (const auto& entry : take.pieces)
        for (const tones::Piece& piece : entry.second)
            std::printf("  %6.0f ms  %d Hz for %.1f ms at %.2f dBFS%s\n", Wall(take, piece.startMs), entry.first,
                        piece.endMs - piece.startMs, piece.levelDb,
                        piece.mergedGaps ? Format(", %d gaps bridged (longest %.0f ms)", piece.mergedGaps,
                                                  piece.longestGapMs).c_str()
                                         : "");
}

}  // namespace

int main() {
    const char* capture = std::getenv("AUDIO_CAPTURE");
    if (!capture || !*capture) {
        std::printf("AUDIO_CAPTURE is not set: run this program through pulse_session.sh --record\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Now();

    std::string folder = MakeScratchFolder("audio");
    if (!SetCurrentDirectoryA(folder.c_str())) return 1;
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
    for (const SlotSound& sound : Sounds) WriteFileBytes(folder + "\\" + sound.wavePath, ToneFile(sound));

    // The module looks for the host's window when it is attached.
    HWND window = CreateHostWindow();
    if (!window) {
        std::printf("no host window\n");
        return 1;
    }

    std::vector<Row> table;
    bool allOk = true;
    for (const Scenario& scenario : Scenarios()) {
        Outcome outcome;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            std::printf("%s%s\n", scenario.name, attempt > 1 ? " (again: the recording had a gap)" : "");
            Take take;
            if (!Perform(scenario, capture, &take)) return 1;
            PrintTake(take);
            outcome = Judge(scenario, take);
            if (outcome.Ok() || !outcome.gapSeen) break;
        }
        allOk = allOk && outcome.Ok();
        table.insert(table.end(), outcome.rows.begin(), outcome.rows.end());
    }
    UnloadPanel();
    DestroyHostWindow(window);

    std::printf("\n%-50s | %-50s | %s\n", "scenario", "expected", "measured");
    for (const Row& row : table)
        std::printf("%-50s | %-50s | %s%s\n", row.scenario.c_str(), row.expected.c_str(), row.measured.c_str(),
                    row.ok ? "" : "   <-- FAILED");
    std::printf("\n%s\n", allOk ? "all scenarios sound as expected" : "FAILED");
    return allOk ? 0 : 1;
}
