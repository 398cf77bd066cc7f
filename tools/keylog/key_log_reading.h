// Reading "Key_Events_Sent.log" as the recorder writes it: CR LF lines;
// header lines (" title \tATC type \tATC model "); record lines ("%7.0f  name
// value "); unload trailers (" Unloading ..."); and the lines of events
// outside the name table, which start with a line feed and end without one,
// so that whatever the recorder writes next continues them.
#pragma once

#include <string>
#include <vector>

struct LogSession {
    bool known = false;  // a header line came before the record
    std::string title, atcType, atcModel;
};

struct LogRecord {
    LogSession session;
    std::string timeText;  // as printed, e.g. "12"
    double time = 0;
    std::string name;      // as stored, a trailing space included
    long long value = 0;
    bool outsideTable = false;  // an event the name table lacks (name "0x...")
    int line = 0;               // from 1
};

struct LogReading {
    std::vector<LogRecord> records;
    std::vector<std::string> unreadable;  // "line N: text" for lines not understood
    bool cutOff = false;                  // the last line stops before its end
    std::string cutOffText;
};

LogReading ReadKeyLog(const std::string& bytes);
