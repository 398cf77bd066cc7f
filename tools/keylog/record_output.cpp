/*
 * Writes records as a table, CSV or a JSON array, and writes the per-name counts. BeginRecords,
 * one PrintRecord per record, then EndRecords must come in that order: the CSV header and the JSON
 * brackets and commas are spread over them, with the commas keyed on the printer's count of
 * records printed. For CSV and JSON the printer caches one session's text by its serial; for the
 * table it keeps the last heading shown.
 */
#include "record_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "log_text.h"

namespace {

const size_t NameColumns = 48;
const char* const MissingTextShown = "(not given)";
const char* const OtherNames = "(other names)";

// Never throws: every text is valid UTF-8 already, and should one not be,
// it is mended rather than refused.
std::string Dump(const nlohmann::ordered_json& value, int indent = -1) {
    return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// RFC 4180 quoting; a field with a space at either end is quoted as well, so
// that a name's trailing space survives a spreadsheet.
std::string CsvField(const std::string& text) {
    // For example, `say "hi"` becomes `"say ""hi"""`, and `KEY_A ` becomes `"KEY_A "`.
    bool quote = text.find_first_of(",\"\n") != std::string::npos ||
                 (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Counts one column per code point by skipping UTF-8 continuation bytes: "é" is two bytes but one
// column.
size_t Columns(const std::string& utf8) {
    size_t columns = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}

// A missing text reads "(not given)" in the table, null in JSON and an empty field in CSV.
std::string ShownText(const std::string& raw) {
    return IsMissingText(raw) ? MissingTextShown : Utf8FromLog(raw, Controls::Replace);
}

nlohmann::ordered_json JsonText(const std::string& raw) {
    if (IsMissingText(raw)) return nullptr;
    return Utf8FromLog(raw, Controls::Keep);
}

std::string CsvText(const std::string& raw) {
    return IsMissingText(raw) ? std::string() : CsvField(Utf8FromLog(raw, Controls::Replace));
}

// `value` in decimal, right-aligned in `width` characters.
void AppendInteger(std::string* text, long long value, size_t width) {
    // Twenty digits for the largest magnitude plus a sign fit in 24. For example, -42 at width 5
    // becomes "-42" with two spaces ahead of it.
    char digits[24];
    size_t at = sizeof digits;
    // In unsigned arithmetic, so that the most negative value has a magnitude.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        digits[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[--at] = '-';
    size_t size = sizeof digits - at;
    if (size < width) text->append(width - size, ' ');
    text->append(digits + at, size);
}

// The value as "%lld" prints it: the log's own text where it is that already.
void AppendValue(std::string* text, const LogRecord& record, size_t width) {
    // Reads value[0], so valueText must not be empty.
    std::string_view value = record.valueText;
    size_t digits = value.size() - (value[0] == '-' ? 1 : 0);
    // Canonical means no '+' and no leading zero unless that zero is the only digit: "007", "+5"
    // and "-05" are printed again from RecordValue as 7, 5 and -5. "-0" passes that test, yet
    // "%lld" prints 0, so it is caught on its own.
    bool canonical = value[0] != '+' && (digits == 1 || value[value.size() - digits] != '0');
    if (!canonical || value == "-0") {
        AppendInteger(text, RecordValue(record), width);
        return;
    }
    if (value.size() < width) text->append(width - value.size(), ' ');
    text->append(value);
}

std::string JsonTime(double time) {
    // Whole numbers as integers, as the log prints them; the range check
    // keeps the conversion defined.
    if (std::isfinite(time) && time == std::floor(time) && std::fabs(time) < 9.0e18) {
        std::string text;
        // For example, 12.0 prints "12", while 12.5 goes to the library's own double printing.
        AppendInteger(&text, static_cast<long long>(time), 0);
        return text;
    }
    return Dump(nlohmann::ordered_json(time));
}

void MakeSessionText(RecordPrinter* printer, const LogSession& session) {
    // Made once per session serial and reused for each of that session's records.
    if (printer->madeSerial == session.serial) return;
    printer->madeSerial = session.serial;
    if (printer->format == Format::Csv) {
        // An unknown session still fills the three columns with empty fields, so every row keeps
        // six fields.
        printer->sessionText = session.known ? CsvText(session.title) + "," + CsvText(session.atcType) + "," +
                                                   CsvText(session.atcModel) + ","
                                             : ",,,";
    } else if (printer->format == Format::Json) {
        if (!session.known) {
            printer->sessionText = "null";
            return;
        }
        nlohmann::ordered_json object = {{"title", JsonText(session.title)},
                                         {"atcType", JsonText(session.atcType)},
                                         {"atcModel", JsonText(session.atcModel)}};
        // Indented as a member of a record in the array.
        std::string dumped = Dump(object, 2);
        printer->sessionText.clear();
        // Each line break gets four spaces after it, so the object's inner lines sit at six spaces
        // and its closing brace at four, under "session".
        for (char c : dumped) {
            printer->sessionText += c;
            if (c == '\n') printer->sessionText += "    ";
        }
    }
}

bool SameTexts(const LogSession& a, const LogSession& b) {
    // The serial is left out, so two sessions with the same texts share one heading.
    return a.known == b.known && a.title == b.title && a.atcType == b.atcType && a.atcModel == b.atcModel;
}

void PrintSessionHeading(RecordPrinter* printer, const LogSession& session) {
    if (printer->sessionShown && (printer->shownSession.serial == session.serial ||
                                  SameTexts(printer->shownSession, session))) {
        // Adopting the new serial lets the next record of that session pass on the cheaper serial
        // compare.
        printer->shownSession.serial = session.serial;
        return;
    }
    // A blank line parts each heading from the records before it, except for the first heading.
    std::string heading = printer->sessionShown ? "\n" : "";
    if (session.known)
        heading += "| " + ShownText(session.title) + " | " + ShownText(session.atcType) + " | " +
                   ShownText(session.atcModel) + "\n";
    else
        heading += "| (no header)\n";
    char columns[80];
    // The widths match the record line: time right-aligned in 9, two spaces, the name padded to 48
    // by ShownName, a space, then the value right-aligned in 11. The 72 characters fit in 80.
    std::snprintf(columns, sizeof columns, "%9s  %-48s %11s\n", "time", "name", "value");
    Write(printer->out, heading + columns);
    printer->sessionShown = true;
    printer->shownSession = session;
}

}  // namespace

// JSON records get the name as a quoted JSON string ready to paste in; JSON counts get plain text,
// which PrintCounts turns into a JSON string itself. Table records pad the name to 48 columns but
// never cut a longer one, which pushes its value to the right; counts need no padding because the
// name comes last.
std::string ShownName(Format format, bool counts, std::string_view raw) {
    if (format == Format::Json) {
        std::string text = Utf8FromLog(raw, Controls::Keep);
        return counts ? text : Dump(nlohmann::ordered_json(text));
    }
    std::string text = Utf8FromLog(raw, Controls::Replace);
    if (format == Format::Csv) return CsvField(text);
    if (!counts) {
        size_t columns = Columns(text);
        if (columns < NameColumns) text.append(NameColumns - columns, ' ');
    }
    return text;
}

// The table writes nothing here: its headings come with the records.
void BeginRecords(RecordPrinter* printer) {
    if (printer->format == Format::Csv) Write(printer->out, "title,atcType,atcModel,time,name,value\n");
    if (printer->format == Format::Json) Write(printer->out, "[");
}

void PrintRecord(RecordPrinter* printer, const LogRecord& record, const LogSession& session,
                 std::string_view shownName) {
    std::string& line = printer->line;
    line.clear();
    if (printer->format == Format::Table) {
        PrintSessionHeading(printer, session);
        if (record.timeText.size() < 9) line.append(9 - record.timeText.size(), ' ');
        line.append(record.timeText).append("  ").append(shownName).append(" ");
        AppendValue(&line, record, 11);
        if (record.outsideTable) line += "  (not in the name table)";
        line += '\n';
    } else if (printer->format == Format::Csv) {
        MakeSessionText(printer, session);
        line.append(printer->sessionText).append(record.timeText).append(",").append(shownName).append(",");
        AppendValue(&line, record, 0);
        line += '\n';
    } else {
        // JSON takes the time as a number from RecordTime, where the table and CSV copy the log's
        // own text.
        MakeSessionText(printer, session);
        // Each record except the first starts with the comma that ends the one before it.
        line.append(printer->printed ? ",\n  {\n    \"session\": " : "\n  {\n    \"session\": ")
            .append(printer->sessionText)
            .append(",\n    \"time\": ")
            .append(JsonTime(RecordTime(record)))
            .append(",\n    \"name\": ")
            .append(shownName)
            .append(",\n    \"value\": ");
        AppendValue(&line, record, 0);
        line.append("\n  }");
    }
    Write(printer->out, line);
    ++printer->printed;
}

void EndRecords(RecordPrinter* printer) {
    // With no records this writes "[]"; otherwise the bracket closes on its own line after the
    // last record.
    if (printer->format == Format::Json) Write(printer->out, printer->printed ? "\n]\n" : "]\n");
}

void PrintCounts(Format format, TextOutput* out, const NameTable& names, long long others) {
    // Only names counted at least once are listed, with the highest count first and ties in order
    // of their raw bytes.
    std::vector<const NameEntry*> sorted;
    for (const NameEntry& entry : names.entries)
        if (entry.count > 0) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const NameEntry* a, const NameEntry* b) {
        return a->count != b->count ? a->count > b->count : a->raw < b->raw;
    });
    if (format == Format::Json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const NameEntry* entry : sorted) list.push_back({{"name", entry->shown}, {"count", entry->count}});
        // `others` comes last, under "(other names)", and only when it is not zero.
        if (others) list.push_back({{"name", OtherNames}, {"count", others}});
        Write(out, Dump(list, 2) + "\n");
        return;
    }
    char count[32];
    if (format == Format::Csv) {
        Write(out, "name,count\n");
        for (const NameEntry* entry : sorted) {
            std::snprintf(count, sizeof count, ",%lld\n", entry->count);
            Write(out, entry->shown + count);
        }
        if (others) {
            std::snprintf(count, sizeof count, ",%lld\n", others);
            Write(out, OtherNames + std::string(count));
        }
        return;
    }
    // Nine columns for the count, then two spaces, as in the header's "    count".
    Write(out, "    count  name\n");
    for (const NameEntry* entry : sorted) {
        std::snprintf(count, sizeof count, "%9lld  ", entry->count);
        Write(out, count + entry->shown + "\n");
    }
    if (others) {
        std::snprintf(count, sizeof count, "%9lld  ", others);
        Write(out, count + std::string(OtherNames) + "\n");
    }
}
