/*
 * Lists the audio scenarios and judges what one take of each recorded. A scenario holds timed
 * writes to slot variables, how long to run, the tone frequencies allowed to sound and a check.
 * Judge first adds a failed row for each piece at any other frequency and notes whether any piece
 * bridged gaps, then runs the check, which appends expected and measured rows through Expect.
 * Recording times become wall times through Wall, so they can be set against the timeline's writes
 * and write-backs.
 */
#include "scenarios.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "tone_slots.h"

// Formats into a 256-byte buffer; vsnprintf cuts longer text to 255 characters.
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Subtracts the delay measured from the first write to the first tone: a piece at 1350 ms in a
// take with 150 ms latency maps to 1200 ms of wall time.
double Wall(const Take& take, double recordedMs) { return recordedMs - take.latencyMs; }

namespace {

// The row's scenario name stays empty here; Judge fills it in once the check has run.
void Expect(Outcome* outcome, const std::string& expected, const std::string& measured, bool ok) {
    outcome->rows.push_back(Row{"", expected, measured, ok});
}

// Only events marked byModule, the zeros the module wrote back during a pass, in timeline order.
std::vector<double> WriteBacks(const Take& take, const std::string& varName) {
    std::vector<double> times;
    for (const Event& event : take.timeline)
        if (event.byModule && event.varName == varName) times.push_back(event.ms);
    return times;
}

// NaN when the value was never written, so every slack comparison made with it is false and its
// row fails.
double WrittenAt(const Take& take, const std::string& varName, double value) {
    for (const Event& event : take.timeline)
        if (!event.byModule && event.varName == varName && event.value == value) return event.ms;
    return NAN;
}

// The static empty vector lets a missing frequency be returned by reference without adding an
// entry to take.pieces.
const std::vector<tones::Piece>& PiecesOf(const Take& take, int frequency) {
    static const std::vector<tones::Piece> none;
    auto found = take.pieces.find(frequency);
    return found == take.pieces.end() ? none : found->second;
}

// Passes when the piece's length is within LengthSlackMs of lengthMs either way.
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

// A one-shot must sound once for the file's length, and the module must write 0 back exactly once,
// from WallSlackMs before the tone's end to 1500 ms plus slack after it.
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

// The loop runs for 1500 ms before the 0, so its one piece must have no bridged gaps and last
// three file lengths or more. It must end within WallSlackMs of the 0, and a loop stopped by the
// panel gets no write-back.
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

// Both writes play the same file, so each piece must last the file's length; only the second
// piece's level may differ, by -10.03 dB within LevelSlackDb.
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

// The stop at 250 ms cuts the first half short, so first[1] is taken as the restart. It must start
// within WallSlackMs of the second 2, last a whole half file, and be followed by the second half's
// frequency within LengthSlackMs of its end.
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
    // The first second-half piece that starts after the restart; none leaves next null and the row
    // fails.
    const tones::Piece* next = nullptr;
    for (const tones::Piece& piece : second)
        if (piece.startMs > restart.startMs) {
            next = &piece;
            break;
        }
    Expect(outcome, "then the second half", next ? Format("%.1f ms after", next->startMs - restart.endMs) : "none",
           next && std::fabs(next->startMs - restart.endMs) <= LengthSlackMs);
}

// Writing 1 while looping lets the loop finish its current pass. The single piece must round to at
// least two whole files, each one off by at most LengthSlackMs: a 2410 ms piece with a 1200 ms
// file rounds to 2 and is 10 ms over. It must end within one file length after the 1, then get one
// write-back of 0 within 1.5 s.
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
    // audio_test records message 12 as the event with an empty name; the last such event is kept.
    for (const Event& event : take.timeline)
        if (event.varName.empty()) message = event.ms;
    // Each loop's last piece must end between the message less WallSlackMs and the latency, and
    // the message plus WallSlackMs.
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

}  // namespace

// Each entry gives a name, steps as time, variable and value, the run length, the allowed
// frequencies and the check. audio_test plays runMs plus its silence, and the restart scenario
// allows both halves' frequencies.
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

Outcome Judge(const Scenario& scenario, const Take& take) {
    Outcome outcome;
    for (const auto& entry : take.pieces) {
        bool allowed = false;
        // Only frequencies named by the scenario may sound; each piece of any other frequency gets
        // a failed row.
        for (int frequency : scenario.frequencies) allowed = allowed || frequency == entry.first;
        for (const tones::Piece& piece : entry.second) {
            // A bridged gap on any piece, allowed or not, sets gapSeen, which makes audio_test run
            // a failed scenario once more.
            if (piece.mergedGaps) outcome.gapSeen = true;
            if (!allowed)
                Expect(&outcome, "no other sound",
                       Format("%d Hz from %.0f to %.0f ms", entry.first, Wall(take, piece.startMs), Wall(take, piece.endMs)),
                       false);
        }
    }
    // The check's rows follow the stray-tone rows in the table.
    scenario.check(take, &outcome);
    // Rows added through Expect carry no scenario name until here.
    for (Row& row : outcome.rows) row.scenario = scenario.name;
    return outcome;
}

