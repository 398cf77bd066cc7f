// What keylog prints: the records as a table, CSV or JSON, each printed as
// soon as it is read, or how often each name occurs.
#pragma once

#include <string>
#include <string_view>

#include "key_log_reading.h"
#include "name_table.h"
#include "text_output.h"

enum class Format { Table, Csv, Json };

struct RecordPrinter {
    Format format = Format::Table;
    TextOutput* out = nullptr;
    long long printed = 0;
    // The table shows a session's texts above its records, once.
    bool sessionShown = false;
    LogSession shownSession;
    // The current session's texts as the format prints them, made once.
    long long madeSerial = -1;
    std::string sessionText;
    std::string line;  // kept to be reused: no allocation per record
};

// The JSON array's opening and the CSV head come at once; the table has none.
void BeginRecords(RecordPrinter* printer);
// `shownName` is ShownName(format, false, record.name).
void PrintRecord(RecordPrinter* printer, const LogRecord& record, const LogSession& session,
                 std::string_view shownName);
void EndRecords(RecordPrinter* printer);

// A name as the output prints it: padded for the table's column, quoted for
// CSV, a JSON string; for counts, the bare text.
std::string ShownName(Format format, bool counts, std::string_view raw);

// Most frequent first, then by name; `others` counts the records whose names
// found no room in the table.
void PrintCounts(Format format, TextOutput* out, const NameTable& names, long long others);
