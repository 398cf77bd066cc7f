// soundcheck's report on one simulator folder, as text and as JSON.
#pragma once

#include <string>
#include <vector>

#include "slot_verdict.h"

struct CheckReport {
    std::string folder;              // the simulator's folder, full path, UTF-8
    std::string soundFolder;         // its Sound folder
    std::string soundFolderProblem;  // empty when the Sound folder is there; else why not, with advice
    std::vector<SlotReport> slots;   // the sixteen, in the module's order
};

int SlotsThatSound(const CheckReport& report);  // loaded, with or without a warning
int SlotsWithWarnings(const CheckReport& report);

// A line per slot, or one line for a Sound folder that is not there; then
// "N of 16 slots will sound". Line ends are line feeds.
std::string ReportText(const CheckReport& report);
// One JSON object with the same, and the slots as an array.
std::string ReportJson(const CheckReport& report);
