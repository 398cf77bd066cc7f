// keylog's reading of the log without the program around it: the one-pass
// reader of record lines against the general one, and a log cut into
// chunks at every byte against the same log read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_log_reading.h"
#include "log_lines.h"

namespace {

// What a reading found, as text: records with their session, notes, cut-offs.
struct Reader {
    LineSplitter splitter;
    LogSession session;
    std::vector<std::string> seen;
    bool plainLines = true;  // offer lines to ReadPlainRecord first

    void Record(const LogRecord& record, const std::string& how) {
        seen.push_back(how + " " + std::string(record.timeText) + "|" + std::string(record.name) + "|" +
                       std::to_string(RecordValue(record)) + "|" + (record.outsideTable ? "outside" : "table") +
                       "|" + (session.known ? session.title : "-"));
    }
    void Line(const LogLine& line) {
        LineReading reading = ReadLogLine(line.text, line.terminated, &session);
        if (reading.hasRecord) Record(reading.record, "record");
        if (reading.endsSession) EndSession(&session);
        if (!reading.understood)
            seen.push_back((line.terminated ? "unreadable line " : "cut off line ") + std::to_string(line.number));
    }
    // `chunk` bytes at a time, each followed by the stop ReadPlainRecord needs.
    void Read(const std::string& log, size_t chunk) {
        for (size_t at = 0; at < log.size(); at += chunk) {
            std::string bytes = log.substr(at, chunk) + "\n" + std::string(PlainRecordPadding, 'x');
            size_t size = std::min(chunk, log.size() - at);
            SplitLines(
                &splitter, bytes.data(), size, [this](const LogLine& line) { Line(line); },
                [this](const char* start, const char* end) -> const char* {
                    if (!plainLines) return nullptr;
                    LogRecord record;
                    const char* taken = ReadPlainRecord(start, end, &record);
                    if (taken) Record(record, "record");
                    return taken;
                });
        }
        LogLine last = HeldLine(splitter);
        if (last.length > 0) Line(last);
    }
};

// Every line form the recorder writes, the odd ones a crash or another
// program leaves, and lines the one-pass reader must leave alone.
const std::string SampleLog =
    "\r\n      5  0x1052D  7"
    "\r\n Test Twin \tQ7T2 \tN707QT \r\n"
    "     10  KEY_PAUSE_TOGGLE  1 \r\n"
    "     11  KEY_TRUE_AIRSPEED_CALIBRATE_INC   -2 \r\n"
    "     12  KEY_GEAR_TOGGLE  +3 \n"
    "     13  KEY_FLAPS_INCR  4 \r"
    "    -14  key_\xE9t\xE9  -2147483648 \r\n"
    "  1234567890123456  KEY_LONG_TIME  5 \r\n"
    "     15  KEY_BIG_VALUE  9223372036854775807 \r\n"
    "     16  KEY_TOO_BIG  9223372036854775808 \r\n"
    "     17   KEY_LEADING_SPACE  6 \r\n"
    "     18  KEY WITH SPACE  7 \r\n"
    "     19  KEY_TAB\tNAME  8 \r\n"
    "     20  KEY_TWO_CLOSING  9  \r\n"
    "     21  0xFFFF  3 \r\n"
    "1e3  KEY_EXPONENT  1 \r\n"
    "     22  KEY_NO_VALUE   \r\n"
    "     24  KEY_ONE_SPACE 5 \r\n"
    "garbage\r\n"
    "\r\n     23  0xFFFF  3 Unloading Test Twin \tQ7T2 \tN707QT \r\n"
    "\r\n Other \tC172 \tN1 \r\n"
    "     30  KEY_LAST  1 \r\n"
    "     31  0x10600  4";

TEST(KeyLogReading, TheOnePassReaderTakesRecordLinesAsTheGeneralReadingDoes) {
    Reader plain, general;
    general.plainLines = false;
    plain.Read(SampleLog, SampleLog.size());
    general.Read(SampleLog, SampleLog.size());
    EXPECT_EQ(general.seen, plain.seen);
    // The sample reaches both readers: most record lines go the one-pass way.
    EXPECT_NE(std::find(general.seen.begin(), general.seen.end(),
                        "record -14|key_\xE9t\xE9|-2147483648|table|Test Twin"),
              general.seen.end());
}

TEST(KeyLogReading, ChunkBoundariesChangeNothing) {
    Reader whole;
    whole.Read(SampleLog, SampleLog.size());
    for (size_t chunk = 1; chunk < SampleLog.size(); ++chunk) {
        Reader cut;
        cut.Read(SampleLog, chunk);
        ASSERT_EQ(whole.seen, cut.seen) << "chunks of " << chunk;
    }
}

TEST(KeyLogReading, WhatTheReadingsFind) {
    Reader reader;
    reader.Read(SampleLog, SampleLog.size());
    const std::vector<std::string> expected = {
        "record 5|0x1052D|7|outside|-",
        "record 10|KEY_PAUSE_TOGGLE|1|table|Test Twin",
        "record 11|KEY_TRUE_AIRSPEED_CALIBRATE_INC |-2|table|Test Twin",
        "record 12|KEY_GEAR_TOGGLE|3|table|Test Twin",
        "record 13|KEY_FLAPS_INCR|4|table|Test Twin",
        "record -14|key_\xE9t\xE9|-2147483648|table|Test Twin",
        "record 1234567890123456|KEY_LONG_TIME|5|table|Test Twin",
        "record 15|KEY_BIG_VALUE|9223372036854775807|table|Test Twin",
        "unreadable line 11",
        "record 17| KEY_LEADING_SPACE|6|table|Test Twin",
        "record 18|KEY WITH SPACE|7|table|Test Twin",
        "unreadable line 14",  // a tab marks a header line
        "unreadable line 15",
        "record 21|0xFFFF|3|outside|Test Twin",
        "record 1e3|KEY_EXPONENT|1|table|Test Twin",
        "unreadable line 18",
        "unreadable line 19",
        "unreadable line 20",
        "record 23|0xFFFF|3|outside|Test Twin",
        "record 30|KEY_LAST|1|table|Other",
        "record 31|0x10600|4|outside|Other",
    };
    EXPECT_EQ(expected, reader.seen);
}

}  // namespace
