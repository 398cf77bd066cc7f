#include "key_log_reading.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const std::string_view TrailerStart = " Unloading ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// " title \tATC type \tATC model ": each text is followed by one space that
// the recorder adds, which is not part of it.
bool ParseTexts(std::string_view line, LogSession* session) {
    size_t first = line.find(" \t");
    if (first == std::string_view::npos) return false;
    size_t second = line.find(" \t", first + 2);
    if (second == std::string_view::npos || line.size() < second + 3 || line.back() != ' ') return false;
    session->known = true;
    session->title.assign(line.substr(0, first));
    session->atcType.assign(line.substr(first + 2, second - first - 2));
    session->atcModel.assign(line.substr(second + 2, line.size() - second - 3));
    ++session->serial;
    return true;
}

// "%d", but any whole number of the 64-bit range is taken.
bool ParseInteger(std::string_view text, long long* value) {
    size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size()) return false;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; at < text.size(); ++at) {
        if (!IsDigit(text[at])) return false;
        unsigned digit = static_cast<unsigned>(text[at] - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // -2^63 has no positive counterpart: built from its neighbour.
    if (negative)
        *value = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
    else
        *value = static_cast<long long>(magnitude);
    return true;
}

// "%7.0f": digits with a sign, read exactly while they fit a double's
// significand; anything else the C runtime reads as a number is taken too.
bool ParseTime(std::string_view text, double* time) {
    size_t at = text[0] == '-' ? 1 : 0;
    size_t digits = text.size() - at;
    if (digits >= 1 && digits <= 15) {
        long long whole = 0;
        size_t i = at;
        for (; i < text.size() && IsDigit(text[i]); ++i) whole = whole * 10 + (text[i] - '0');
        if (i == text.size()) {
            *time = static_cast<double>(at ? -whole : whole);
            return true;
        }
    }
    char buffer[400];
    if (text.size() >= sizeof buffer || std::memchr(text.data(), '\0', text.size())) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    char* end = nullptr;
    *time = std::strtod(buffer, &end);
    return end == buffer + text.size();
}

// The fields of a record line, four bytes at a time: each test below sets
// the top bit of exactly the bytes that end the field (no carry or borrow
// crosses a byte), and the first of them is where the field ends.
uint32_t Word(const char* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

const char* FirstMarked(const char* p, uint32_t marks) { return p + __builtin_ctz(marks) / 8; }

// Past the spaces.
const char* SkipSpaces(const char* p) {
    for (;; p += 4) {
        uint32_t other = Word(p) ^ 0x20202020u;  // 0 for a space
        uint32_t marks = (((other & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | other) & 0x80808080u;
        if (marks) return FirstMarked(p, marks);
    }
}

// Past the digits '0' to '9'.
const char* SkipDigits(const char* p) {
    for (;; p += 4) {
        uint32_t word = Word(p), low = word & 0x7F7F7F7Fu;
        // Above '9', below '0' (no top bit after adding 0x50), or from 0x80 up.
        uint32_t marks = ((low + 0x46464646u) | ~(low + 0x50505050u) | word) & 0x80808080u;
        if (marks) return FirstMarked(p, marks);
    }
}

// Past the bytes above ' ' (any byte from 0x80 up counts as one).
const char* SkipPrintable(const char* p) {
    for (;; p += 4) {
        uint32_t word = Word(p);
        // Below 0x21 and under 0x80: no top bit after adding 0x5F.
        uint32_t marks = ~((word & 0x7F7F7F7Fu) + 0x5F5F5F5Fu) & ~word & 0x80808080u;
        if (marks) return FirstMarked(p, marks);
    }
}

bool IsTableOutsideName(std::string_view name) {
    if (name.size() < 3 || name[0] != '0' || name[1] != 'x') return false;
    for (size_t i = 2; i < name.size(); ++i)
        if (!IsHexDigit(name[i])) return false;
    return true;
}

// "%7.0f  name  value" with the record line's closing space when `closed`.
bool ParseEvent(std::string_view text, bool closed, LogRecord* record) {
    size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) return false;
    size_t timeEnd = text.find(' ', at);
    if (timeEnd == std::string_view::npos || text.compare(timeEnd, 2, "  ") != 0) return false;
    record->timeText = text.substr(at, timeEnd - at);
    double time = 0;
    if (!ParseTime(record->timeText, &time)) return false;
    std::string_view rest = text.substr(timeEnd + 2);
    if (closed) {
        if (rest.empty() || rest.back() != ' ') return false;
        rest.remove_suffix(1);
    }
    size_t split = rest.rfind("  ");
    if (split == std::string_view::npos || split == 0) return false;
    record->name = rest.substr(0, split);
    record->valueText = rest.substr(split + 2);
    long long value = 0;
    if (!ParseInteger(record->valueText, &value)) return false;
    record->outsideTable = IsTableOutsideName(record->name);
    return true;
}

}  // namespace

const char* ReadPlainRecord(const char* at, const char* end, LogRecord* record) {
    // The scans need no bound: each stops at the line end the caller put at `end`.
    const char* p = SkipSpaces(at);
    const char* timeStart = p;
    if (*p == '-') ++p;
    const char* digits = p;
    p = SkipDigits(p);
    if (p == digits || p - digits > 15 || p[0] != ' ' || p[1] != ' ') return nullptr;
    const char* timeEnd = p;
    // The name: printable bytes up to the run of two or more spaces before
    // the value. A name with a space inside it is left to ReadLogLine.
    const char* nameStart = p + 2;
    const char* run = SkipPrintable(nameStart);
    p = SkipSpaces(run);
    if (p - run < 2 || p - 2 == nameStart) return nullptr;
    const char* nameEnd = p - 2;
    const char* valueStart = p;
    if (*p == '-' || *p == '+') ++p;
    digits = p;
    p = SkipDigits(p);
    if (p == digits || p - digits > 18 || p[0] != ' ' || (p[1] != '\r' && p[1] != '\n') || p + 1 >= end)
        return nullptr;
    record->timeText = std::string_view(timeStart, static_cast<size_t>(timeEnd - timeStart));
    record->name = std::string_view(nameStart, static_cast<size_t>(nameEnd - nameStart));
    record->valueText = std::string_view(valueStart, static_cast<size_t>(p - valueStart));
    record->outsideTable = nameStart[0] == '0' && IsTableOutsideName(record->name);
    return p + 1;
}

double RecordTime(const LogRecord& record) {
    double time = 0;
    return ParseTime(record.timeText, &time) ? time : 0;
}

long long RecordValue(const LogRecord& record) {
    long long value = 0;
    return ParseInteger(record.valueText, &value) ? value : 0;
}

bool IsMissingText(const std::string& text) { return text == "(null)"; }

void EndSession(LogSession* session) {
    long long serial = session->serial;
    *session = LogSession();
    session->serial = serial + 1;
}

LineReading ReadLogLine(std::string_view line, bool terminated, LogSession* session) {
    LineReading reading;
    if (line.empty()) return reading;

    // Nearly every line is a plain record: its name holds no tab (headers
    // and trailers do) and no trailer.
    if (terminated && ParseEvent(line, true, &reading.record) &&
        reading.record.name.find('\t') == std::string_view::npos &&
        reading.record.name.find(TrailerStart) == std::string_view::npos) {
        reading.hasRecord = true;
        return reading;
    }
    reading.record = LogRecord();

    // An event line outside the table may be continued by a trailer.
    std::string_view trailer;
    size_t trailerAt = line.find(TrailerStart);
    bool hasTrailer = trailerAt != std::string_view::npos;
    if (hasTrailer) {
        trailer = line.substr(trailerAt + TrailerStart.size());
        line = line.substr(0, trailerAt);
    }
    if (!line.empty()) {
        if (line[0] == ' ' && line.find('\t') != std::string_view::npos) {
            LogSession header = *session;
            reading.understood = terminated && ParseTexts(line.substr(1), &header);
            if (reading.understood) *session = header;
        } else if (ParseEvent(line, false, &reading.record) && reading.record.outsideTable) {
            // Ends without a line feed by design, so also at the end of the file.
            reading.hasRecord = true;
        } else {
            reading.understood = false;
        }
    }
    if (reading.understood && hasTrailer) {
        LogSession ended;
        reading.understood = terminated && ParseTexts(trailer, &ended);
        reading.endsSession = reading.understood;
    }
    if (!reading.understood) {
        reading.hasRecord = false;
        reading.record = LogRecord();
    }
    return reading;
}
