// The log's bytes cut into lines, a chunk at a time as they are read. A line
// ends at CR LF (what the recorder writes), or at a CR or an LF alone (a log
// that passed through another program). Memory stays bounded: of a longer
// line only its first LineKeptBytes are kept, the rest is counted.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

const size_t LineKeptBytes = 64 * 1024;

struct LogLine {
    std::string_view text;        // the whole line, or its first LineKeptBytes
    unsigned long long length;    // of the whole line
    bool terminated;              // false: the bytes so far ended inside it
    long long number;             // from 1
};

struct LineSplitter {
    std::string held;                  // the start of a line a chunk ended in
    unsigned long long heldLength = 0;
    bool afterCarriageReturn = false;  // an LF that comes next belongs to the last line's end
    long long number = 1;
};

namespace log_lines_detail {

inline bool IsLineEnd(char c) {
    return static_cast<unsigned char>(c) <= '\r' && (c == '\n' || c == '\r');
}

inline void Hold(LineSplitter* splitter, const char* start, size_t size) {
    if (splitter->held.size() < LineKeptBytes)
        splitter->held.append(start, std::min(size, LineKeptBytes - splitter->held.size()));
    splitter->heldLength += size;
}

}  // namespace log_lines_detail

// Calls `onLine(const LogLine&)` for every line the chunk ends. Before
// that, a line that starts in the chunk is offered to
// `onPlainLine(const char* start, const char* end)`, which returns where the
// line ends when it has taken the line itself, or null.
template <typename OnLine, typename OnPlainLine>
void SplitLines(LineSplitter* splitter, const char* data, size_t size, OnLine&& onLine, OnPlainLine&& onPlainLine) {
    using namespace log_lines_detail;
    const char* at = data;
    const char* end = data + size;
    if (splitter->afterCarriageReturn && at < end) {
        if (*at == '\n') ++at;
        splitter->afterCarriageReturn = false;
    }
    while (at < end) {
        const char* start = at;
        const char* taken = splitter->heldLength == 0 ? onPlainLine(start, end) : nullptr;
        if (taken) {
            at = taken;
        } else {
            while (at < end && !IsLineEnd(*at)) ++at;
            if (at == end) {
                Hold(splitter, start, static_cast<size_t>(end - start));
                return;
            }
            LogLine line;
            size_t size = static_cast<size_t>(at - start);
            if (splitter->heldLength == 0) {
                line.text = std::string_view(start, std::min(size, LineKeptBytes));
                line.length = size;
            } else {
                Hold(splitter, start, size);
                line.text = splitter->held;
                line.length = splitter->heldLength;
            }
            line.terminated = true;
            line.number = splitter->number;
            onLine(line);
            splitter->held.clear();
            splitter->heldLength = 0;
        }
        ++splitter->number;
        if (*at++ == '\r') {
            if (at == end)
                splitter->afterCarriageReturn = true;
            else if (*at == '\n')
                ++at;
        }
    }
}

// The line the bytes so far end in, without its end.
inline LogLine HeldLine(const LineSplitter& splitter) {
    return LogLine{splitter.held, splitter.heldLength, false, splitter.number};
}

// The held start has been taken as it is (following a log that grows): what
// comes next continues the same line.
inline void ConsumeHeldLine(LineSplitter* splitter) {
    splitter->held.clear();
    splitter->heldLength = 0;
}
