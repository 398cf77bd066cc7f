// Reading "Key_Events_Sent.log" as the recorder writes it: CR LF lines;
// header lines (" title \tATC type \tATC model "); record lines ("%7.0f  name
// value "); unload trailers (" Unloading ..."); and the lines of events
// outside the name table, which start with a line feed and end without one,
// so that whatever the recorder writes next continues them. One line at a
// time: nothing of a line is kept once it has been read, but the session.
#pragma once

#include <string>
#include <string_view>

// What ReadPlainRecord needs after the bytes it is given.
const size_t PlainRecordPadding = 4;

struct LogSession {
    bool known = false;  // a header line came before
    std::string title, atcType, atcModel;  // bytes as the host gave them
    long long serial = 0;  // changes with every header and trailer
};

// Views into the line: the numbers are checked while the line is read, and
// made only where an output or a filter needs them.
struct LogRecord {
    std::string_view timeText;   // as printed, e.g. "12"
    std::string_view name;       // as stored, a trailing space included
    std::string_view valueText;  // e.g. "-5"
    bool outsideTable = false;   // an event the name table lacks (name "0x...")
};

double RecordTime(const LogRecord& record);
long long RecordValue(const LogRecord& record);

struct LineReading {
    bool understood = true;
    bool hasRecord = false;
    LogRecord record;
    // The line ends with an unload trailer: the record still belongs to the
    // session, which ends (EndSession) once the record has been taken.
    bool endsSession = false;
};

// A header line changes `session` at once.
LineReading ReadLogLine(std::string_view line, bool terminated, LogSession* session);

// The common line, a record of the name table as the recorder writes it, in
// one pass over the bytes as read: returns where the line ends (its CR or
// LF) and fills `record`, or null for any other line, which ReadLogLine then
// reads. What it takes, ReadLogLine takes the same way. The byte at `end`
// must be a line end (CR or LF), and the three after it readable: the
// caller puts them there.
const char* ReadPlainRecord(const char* at, const char* end, LogRecord* record);
void EndSession(LogSession* session);

// The text the host's formatted output prints for a text it was not given.
bool IsMissingText(const std::string& text);
