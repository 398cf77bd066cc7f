/*
 * Holds the bench's clock, the median and the paired measurement of one path. MeasurePath runs
 * set-up once and an untimed warm-up pair, then `pairs` timed pairs whose order flips each time.
 * Each batch is turned into nanoseconds per call, and the medians of the times and of the per-pair
 * ratios are reported. The spinning thread shares only its flag with the rest: the flag is set
 * before the thread starts and cleared before it is awaited.
 */
#include "paired_timing.h"

#include <windows.h>

#include <algorithm>

namespace bench {

double Seconds() {
    // The frequency is read once, on the first call; a function-local static is initialized only
    // once even across threads.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    // With an even count the two middle values are averaged: {1, 3, 5, 7} gives (3 + 5) / 2 = 4.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

static double TimeBatch(void (*beforeBatch)(), void (*before)(), void (*batch)(int), int calls) {
    // Both before-steps run ahead of the clock, so they are never timed.
    if (beforeBatch) beforeBatch();
    if (before) before();
    double start = Seconds();
    batch(calls);
    return Seconds() - start;
}

PathResult MeasurePath(const PathCase& path, int pairs, int batchDivisor) {
    if (path.setUp) path.setUp();
    // For example, 4000 calls with divisor 10 give 400; max keeps at least one call when the
    // divisor exceeds the count.
    int calls = path.scalable ? std::max(1, path.calls / batchDivisor) : path.calls;
    // One unmeasured pair brings code and data into the caches.
    TimeBatch(path.beforeBatch, path.moduleBefore, path.moduleBatch, calls);
    TimeBatch(path.beforeBatch, path.minimumBefore, path.minimumBatch, calls);
    std::vector<double> moduleTimes, minimumTimes, ratios;
    for (int i = 0; i < pairs; ++i) {
        double module = 0, minimum = 0;
        // Even pairs run the module first and odd pairs the minimum first, so going first or
        // second weighs equally on both.
        if (i % 2 == 0) {
            module = TimeBatch(path.beforeBatch, path.moduleBefore, path.moduleBatch, calls);
            minimum = TimeBatch(path.beforeBatch, path.minimumBefore, path.minimumBatch, calls);
        } else {
            minimum = TimeBatch(path.beforeBatch, path.minimumBefore, path.minimumBatch, calls);
            module = TimeBatch(path.beforeBatch, path.moduleBefore, path.moduleBatch, calls);
        }
        // For example, 0.002 s over 400 calls gives 5000 ns per call.
        moduleTimes.push_back(module * 1e9 / calls);
        minimumTimes.push_back(minimum * 1e9 / calls);
        // A minimum measured at 0 s gives a ratio of 0 rather than a division by zero.
        ratios.push_back(minimum > 0 ? module / minimum : 0);
    }
    return {path.name, path.minimumName, Median(moduleTimes), Median(minimumTimes), Median(ratios), pairs};
}

// The busy thread reads its flag without pause: the flag has a cache line of
// its own, so that no variable a measured path writes shares it (a shared
// line would be pulled between the two cores on every write).
struct alignas(64) BusyFlag {
    volatile LONG running;
    char rest[64 - sizeof(LONG)];
};
static BusyFlag Busy;
static HANDLE BusyThread;

static DWORD WINAPI Spin(LPVOID) {
    // volatile keeps the loop from being optimized away.
    volatile unsigned long long turns = 0;
    while (Busy.running) ++turns;
    return 0;
}

void StartBusyThread() {
    Busy.running = 1;
    BusyThread = CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr);
}

void StopBusyThread() {
    // Cleared before waiting, so Spin leaves its loop and the wait ends.
    Busy.running = 0;
    // The handle is null when the thread was never started or CreateThread failed, and waiting is
    // skipped.
    if (BusyThread) {
        WaitForSingleObject(BusyThread, INFINITE);
        CloseHandle(BusyThread);
        BusyThread = nullptr;
    }
}

}  // namespace bench
