// Paired batches: a path's module batch and its minimum batch run back to
// back, in alternating order, and each pair gives one ratio; the reported
// ratio is the median of the pairs, so that a stall of the shared machine
// spoils one pair rather than the result.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct PathCase {
    std::string name;
    std::string minimumName;       // what the minimum batch does
    void (*setUp)();               // once, before the first batch; may be null
    void (*beforeBatch)();         // before every batch of either kind, not timed; may be null
    void (*moduleBefore)();        // before every module batch, not timed; may be null
    void (*minimumBefore)();       // before every minimum batch, not timed; may be null
    void (*moduleBatch)(int calls);
    void (*minimumBatch)(int calls);
    int calls;                     // per batch
    bool scalable;                 // false: the batch is the module's whole capacity
};

struct PathResult {
    std::string name;
    std::string minimumName;
    double moduleNs;   // per call, median over the pairs
    double minimumNs;  // per call, median over the pairs
    double ratio;      // median of the pairs' ratios
    int pairs;
};

double Seconds();  // a monotonic clock
double Median(std::vector<double> values);
PathResult MeasurePath(const PathCase& path, int pairs, int batchDivisor);

// One CPU kept busy for as long as the bench runs, as a running simulator
// keeps one.
void StartBusyThread();
void StopBusyThread();

}  // namespace bench
