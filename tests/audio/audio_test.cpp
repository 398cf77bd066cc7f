// The cockpit sounds as they are heard: the real systems module in the
// headless host, playing through Wine's own DirectSound into a sound server
// whose output is being recorded (see pulse_session.sh, which gives the
// capture's path in AUDIO_CAPTURE). Every slot's file is a sine of its own
// frequency (tone_slots.cpp); the program drives "Main" in real time as a
// panel would, keeps a timeline of what was written when, and after each
// scenario (scenarios.cpp) reads back what was recorded meanwhile. A scenario
// whose recording shows a gap is run once more: a busy machine can stall the
// mix for a moment.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aircraft.h"
#include "headless_host.h"
#include "panel_services.h"
#include "scenarios.h"
#include "test_paths.h"
#include "tone_analysis.h"
#include "tone_slots.h"

using namespace headless;

namespace {

const int PassMs = 55;       // a panel cycle
const int SilenceMs = 1000;  // after every scenario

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
    SendServiceMessage(panel.main, ServicePreUpdate);  // start-up and the first pass
    panel.running = true;
    // A pass reads the slot variables only once the start-up found a sound
    // device: without one nothing could sound, and every scenario would fail
    // for that one reason.
    if (CountCalls(EntryFindNamedVar, "Sound knob") == 0) {
        std::printf("the module did not start its sounds: no DirectSound device?\n");
        return false;
    }
    return true;
}

void UnloadPanel() {
    if (!panel.module.handle) return;
    if (panel.running) SendServiceMessage(panel.main, ServiceDestroy);
    UnloadModule(&panel.module);
    panel = Panel();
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
                SendServiceMessage(panel.main, ServiceDestroy);
                panel.running = false;
                take->timeline.push_back(Event{at, "", 0, false});
            } else {
                SetNamedVar(step.varName, step.value);
                take->timeline.push_back(Event{at, step.varName, step.value, false});
            }
        }
        if (panel.running) {
            for (int i = 0; i < 16; ++i) before[i] = NamedVar(Sounds[i].varName);
            SendServiceMessage(panel.main, ServicePreUpdate);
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
