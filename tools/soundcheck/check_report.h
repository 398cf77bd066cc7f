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

// One line for a Sound folder that is not there, if it is not; then
// "N of 16 slots will sound". Line ends are line feeds.
std::string ReportSummary(const CheckReport& report);
// A line per slot, or the Sound folder's line alone; then the summary.
std::string ReportText(const CheckReport& report);
// The slots as an array of sixteen objects, in slot order: the form scripts
// have read since the first version, with fields only ever added. The
// summary is not in it (the program prints it on the error output).
std::string ReportJson(const CheckReport& report);
