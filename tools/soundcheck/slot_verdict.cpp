#include "slot_verdict.h"

#include <cstdio>

namespace {

// By rate and block alignment, as the device plays it; the header's average
// bytes per second may be wrong without harm.
double Seconds(const WaveFormat& format, DWORD bytes) {
    double perSecond = static_cast<double>(format.samplesPerSecond) * format.blockAlign;
    return perSecond > 0 ? bytes / perSecond : 0.0;
}

}  // namespace

// The module's outcome for the slot and the tool's reading of the file,
// merged into one verdict and reason.
SlotReport JudgeSlot(const SoundSlotFile& slot, const SlotOutcome* outcome) {
    SlotReport report;
    report.variable = slot.variable;
    report.file = slot.file;
    WaveReading reading = ReadWave(slot.file);
    report.loaded = outcome && outcome->alive && outcome->filled;
    if (report.loaded) {
        report.format = outcome->format;
        report.seconds = Seconds(outcome->format, outcome->bytes);
        if (!reading.reason.empty()) report.reason = "unexplained: the module loaded it, but " + reading.reason;
        return report;
    }
    if (reading.formatRead) {
        report.format = reading.format;
        if (reading.dataFound) report.seconds = Seconds(reading.format, reading.dataBytes);
    }
    if (!outcome)
        report.reason = "unexplained: the module never opened the file";
    else if (!reading.reason.empty())
        report.reason = reading.reason;
    else if (outcome->bufferAsked && outcome->createResult != 0) {
        char text[80];
        std::snprintf(text, sizeof text, "unexplained: the sound device refused the buffer (0x%08lX)",
                      static_cast<unsigned long>(outcome->createResult));
        report.reason = text;
    } else
        report.reason = "unexplained: the file reads as good PCM, but the module has no sound for it";
    return report;
}

