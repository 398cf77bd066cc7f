// Runs a robustness suite in batches, each in a child copy of the test
// program, so that a crash or a hang in one batch is counted as such and the
// other batches still run. A child writes its figures and the faults it saw
// into a report file that the parent reads back.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// What a child found: named figures and one line per fault.
struct BatchReport {
    std::map<std::string, long long> figures;
    std::vector<std::string> faults;
};

struct BatchOutcome {
    bool finished = false;   // the child wrote its report and exited 0
    bool crashed = false;    // ended without a report, or with a non-zero code
    bool hung = false;       // still running when its time was up; ended by us
    DWORD exitCode = 0;
    BatchReport report;
};

// Starts this program again as `program --batch <suite> <batch> <report>`
// and waits for it at most `hangMilliseconds`.
BatchOutcome RunChildBatch(const std::string& suite, int batch, DWORD hangMilliseconds);

// In a child: the suite and batch named on the command line, and where its
// report goes; false when this process is not a child.
bool ChildBatchArguments(int argc, char** argv, std::string* suite, int* batch, std::string* reportPath);
bool WriteBatchReport(const std::string& path, const BatchReport& report);
// What a child is at, printed should it fault, so that the case can be found.
void SetChildCase(const std::string& name);

// ROBUSTNESS_SCALE: a whole number of times the default run, 1 when unset
// or not a positive number.
int RobustnessScale();
