// Reading "Key_Events_Sent.log" as the recorder writes it: CR LF lines;
// header lines (" title \tATC type \tATC model "); record lines ("%7.0f  name
// value "); unload trailers (" Unloading ..."); and the lines of events
// outside the name table, which start with a line feed and end without one,
// so that whatever the recorder writes next continues them. One line at a
// time: nothing of a line is kept once it has been read, but the session.
#pragma once

#include <string>
#include <string_view>

struct LogSession {
    bool known = false;  // a header line came before
    std::string title, atcType, atcModel;  // bytes as the host gave them
    long long serial = 0;  // changes with every header and trailer
};

struct LogRecord {
    std::string_view timeText;  // as printed, e.g. "12"
    double time = 0;
    std::string_view name;      // as stored, a trailing space included
    long long value = 0;
    bool outsideTable = false;  // an event the name table lacks (name "0x...")
};

struct LineReading {
    bool understood = true;
    bool hasRecord = false;
    LogRecord record;  // views into the line's text
    // The line ends with an unload trailer: the record still belongs to the
    // session, which ends (EndSession) once the record has been taken.
    bool endsSession = false;
};

// A header line changes `session` at once.
LineReading ReadLogLine(std::string_view line, bool terminated, LogSession* session);
void EndSession(LogSession* session);

// The text the host's formatted output prints for a text it was not given.
bool IsMissingText(const std::string& text);
