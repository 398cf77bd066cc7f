#include "key_log_reading.h"

#include <cctype>
#include <cstdlib>

namespace {

const std::string TrailerStart = " Unloading ";

// " title \tATC type \tATC model ": each text is followed by one space that
// the recorder adds, which is not part of it.
bool ParseTexts(const std::string& line, LogSession* session) {
    size_t first = line.find(" \t");
    if (first == std::string::npos) return false;
    size_t second = line.find(" \t", first + 2);
    if (second == std::string::npos || line.size() < second + 3 || line.back() != ' ') return false;
    session->known = true;
    session->title = line.substr(0, first);
    session->atcType = line.substr(first + 2, second - first - 2);
    session->atcModel = line.substr(second + 2, line.size() - second - 3);
    return true;
}

bool ParseInteger(const std::string& text, long long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && (std::isdigit(static_cast<unsigned char>(text.back())));
}

bool IsTableOutsideName(const std::string& name) {
    if (name.size() < 3 || name[0] != '0' || name[1] != 'x') return false;
    for (size_t i = 2; i < name.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// "%7.0f  name  value" with the record line's closing space when `closed`.
bool ParseEvent(const std::string& text, bool closed, LogRecord* record) {
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return false;
    size_t timeEnd = text.find(' ', at);
    if (timeEnd == std::string::npos || text.compare(timeEnd, 2, "  ") != 0) return false;
    record->timeText = text.substr(at, timeEnd - at);
    char* end = nullptr;
    record->time = std::strtod(record->timeText.c_str(), &end);
    if (*end != '\0') return false;
    std::string rest = text.substr(timeEnd + 2);
    if (closed) {
        if (rest.empty() || rest.back() != ' ') return false;
        rest.pop_back();
    }
    size_t split = rest.rfind("  ");
    if (split == std::string::npos || split == 0) return false;
    record->name = rest.substr(0, split);
    if (!ParseInteger(rest.substr(split + 2), &record->value)) return false;
    record->outsideTable = IsTableOutsideName(record->name);
    return true;
}

}  // namespace

LogReading ReadKeyLog(const std::string& bytes) {
    LogReading reading;
    LogSession session;
    size_t start = 0;
    int number = 0;
    while (start < bytes.size()) {
        size_t feed = bytes.find('\n', start);
        bool terminated = feed != std::string::npos;
        std::string line = bytes.substr(start, (terminated ? feed : bytes.size()) - start);
        start = terminated ? feed + 1 : bytes.size();
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;

        // An event line outside the table may be continued by a trailer.
        std::string trailer;
        size_t trailerAt = line.find(TrailerStart);
        if (trailerAt != std::string::npos) {
            trailer = line.substr(trailerAt + TrailerStart.size());
            line.erase(trailerAt);
        }

        bool understood = true;
        if (!line.empty()) {
            LogSession header;
            LogRecord record;
            if (line[0] == ' ' && line.find('\t') != std::string::npos) {
                understood = terminated && ParseTexts(line.substr(1), &header);
                if (understood) session = header;
            } else if (ParseEvent(line, true, &record) && trailer.empty() && terminated) {
                record.session = session;
                record.line = number;
                reading.records.push_back(record);
            } else if (ParseEvent(line, false, &record) && record.outsideTable) {
                // Ends without a line feed by design, so also at the end of the file.
                record.session = session;
                record.line = number;
                reading.records.push_back(record);
            } else {
                understood = false;
            }
        }
        if (understood && trailerAt != std::string::npos) {
            LogSession ended;
            understood = terminated && ParseTexts(trailer, &ended);
            if (understood) session = LogSession();
        }
        if (!understood) {
            std::string shown = trailerAt != std::string::npos ? line + TrailerStart + trailer : line;
            if (!terminated) {
                reading.cutOff = true;
                reading.cutOffText = shown;
            } else {
                reading.unreadable.push_back("line " + std::to_string(number) + ": " + shown);
            }
        }
    }
    return reading;
}
