/*
 * Turns a CheckReport into text and JSON. Verdict classifies each slot as SILENT, OK or WARN, and
 * the count helpers feed the summary line. Both forms carry the Sound folder problem: the text
 * puts it in the summary, and the JSON puts it in each slot's reason.
 */
#include "check_report.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

// Not loaded comes before any warning, so an unloaded slot is SILENT even when its warning is set.
const char* Verdict(const SlotReport& slot) { return !slot.loaded ? "SILENT" : slot.warning.empty() ? "OK" : "WARN"; }

std::string FormatText(const SlotReport& slot) {
    // For 2 channels at 22050 Hz, 16 bits and half a second this gives "2 channels, 22050 Hz, 16
    // bits, 0.500 s"; snprintf cuts anything past 119 characters.
    char text[120];
    std::snprintf(text, sizeof text, "%u channel%s, %lu Hz, %u bits, %.3f s", slot.format.channels,
                  slot.format.channels == 1 ? "" : "s", static_cast<unsigned long>(slot.format.samplesPerSecond),
                  slot.format.bitsPerSample, slot.seconds);
    return text;
}

}  // namespace

int SlotsThatSound(const CheckReport& report) {
    int count = 0;
    for (const SlotReport& slot : report.slots) count += slot.loaded;
    return count;
}

int SlotsWithWarnings(const CheckReport& report) {
    int count = 0;
    // Warnings on slots that did not load are not counted, which matches Verdict.
    for (const SlotReport& slot : report.slots) count += slot.loaded && !slot.warning.empty();
    return count;
}

std::string ReportSummary(const CheckReport& report) {
    std::string text;
    if (!report.soundFolderProblem.empty()) text += "No Sound folder: " + report.soundFolderProblem + "\n";
    char summary[96];
    int warnings = SlotsWithWarnings(report);
    std::snprintf(summary, sizeof summary, "%d of %zu slots will sound", SlotsThatSound(report), report.slots.size());
    text += summary;
    // The warning clause appears only when at least one loaded slot has a warning.
    if (warnings) text += ", " + std::to_string(warnings) + " of them with a warning";
    text += "\n";
    return text;
}

std::string ReportText(const CheckReport& report) {
    std::string text;
    // With a Sound folder problem no slot lines are written, and the summary carries the problem
    // alone.
    if (report.soundFolderProblem.empty()) {
        for (const SlotReport& slot : report.slots) {
            char head[80];
            // A name wider than its column pushes the later columns right, and snprintf limits the
            // whole head to 79 characters.
            std::snprintf(head, sizeof head, "%-24s %-38s %-7s ", slot.variable.c_str(), slot.file.c_str(),
                          Verdict(slot));
            text += head;
            if (slot.loaded) {
                text += FormatText(slot);
                if (!slot.reason.empty()) text += "; " + slot.reason;
                if (!slot.warning.empty()) text += "; " + slot.warning;
            } else {
                text += slot.reason;
            }
            text += "\n";
        }
    }
    return text + ReportSummary(report);
}

std::string ReportJson(const CheckReport& report) {
    nlohmann::ordered_json slots = nlohmann::ordered_json::array();
    for (const SlotReport& slot : report.slots) {
        nlohmann::ordered_json item;
        item["variable"] = slot.variable;
        item["file"] = slot.file;
        item["verdict"] = Verdict(slot);
        item["loaded"] = slot.loaded;
        // Without a Sound folder every slot is silent for that one reason.
        item["reason"] = report.soundFolderProblem.empty() ? slot.reason : "no Sound folder: " + report.soundFolderProblem;
        item["warning"] = slot.warning;
        item["nearest"] = slot.nearest;
        item["channels"] = slot.format.channels;
        item["samplesPerSecond"] = slot.format.samplesPerSecond;
        item["bitsPerSample"] = slot.format.bitsPerSample;
        item["seconds"] = slot.seconds;
        slots.push_back(item);
    }
    // Every text here is UTF-8 made from the system's wide strings; a byte
    // that is not would be replaced rather than end the program.
    return slots.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
