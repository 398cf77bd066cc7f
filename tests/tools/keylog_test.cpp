// keylog on logs that the real recorder wrote in the headless host (events
// in, log out, keylog back to the same events), and on hand-made logs with
// the odd lines the recorder's format allows or a crash leaves behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include <psapi.h>

#include "child_process.h"
#include "key_event_names.h"
#include "recorder_fixture.h"

namespace {

// Searches the table in order and returns the first id plus the index. An unknown name records a
// failure and returns 0, so the test goes on.
uint32_t IdOf(const char* name) {
    for (uint32_t i = 0; i < KeyEventNameCount; ++i)
        if (std::strcmp(KeyEventNameTable[i], name) == 0) return KeyEventFirstId + i;
    ADD_FAILURE() << "no key event " << name;
    return 0;
}

// One record as keylog should print it; time and value are long long so they compare with JSON
// integers.
struct Expected {
    std::string name;
    long long value;
    long long time;
    const char* title;  // null: no header before it
};

// The system's words for an error, as a program shows them.
std::string SystemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = text ? text : L"";
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.')) words.pop_back();
    EXPECT_FALSE(words.empty()) << "no words for error " << error;
    return Utf8(words);
}

ChildRun RunKeylog(const std::string& folder, const std::vector<std::string>& arguments) {
    // The folder is both the working folder and the scratch folder, so the capture files land
    // beside the log.
    ChildRun run = RunTool("keylog.exe", arguments, folder, folder);
    EXPECT_TRUE(run.started) << "error " << GetLastError();
    return run;
}

void ExpectRecords(const std::string& json, const std::vector<Expected>& expected) {
    // Parsing with exceptions off gives a discarded value on bad input, which fails is_array and
    // shows the text.
    nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    ASSERT_TRUE(list.is_array()) << json;
    ASSERT_EQ(expected.size(), list.size()) << json;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i) + ": " + list[i].dump());
        // The defaults "?" and -999 make a missing key fail the comparison instead of throwing.
        EXPECT_EQ(expected[i].name, list[i].value("name", "?"));
        EXPECT_EQ(expected[i].value, list[i].value("value", -999LL));
        EXPECT_EQ(expected[i].time, list[i].value("time", -999LL));
        const nlohmann::json& session = list[i]["session"];
        // A null title expects a record that came before any header, so it has no session.
        if (!expected[i].title) {
            EXPECT_TRUE(session.is_null());
        } else {
            ASSERT_TRUE(session.is_object());
            EXPECT_EQ(expected[i].title, session.value("title", "?"));
        }
    }
}

// ---- logs the recorder writes ---------------------------------------------

class KeylogOnRecorderLog : public RecorderTest {};

TEST_F(KeylogOnRecorderLog, ReadsBackTheEventsTheRecorderTook) {
    // The first click turns recording on; the second writes the header and the buffered records.
    ClickLamp();  // recording on
    Event(IdOf("KEY_PAUSE_TOGGLE"), 1, 10);
    // Expected first in the output, with no session, because its line is written at once while the
    // table events wait in the buffer.
    Event(KeyEventLastId + 1, 7, 11);          // outside the table: a line of its own at once
    // Absent from the expected list, so this event must not be recorded.
    Event(IdOf("KEY_AXIS_RUDDER_SET"), 50, 12);  // never recorded
    // The name keeps its trailing space through recorder and keylog.
    Event(IdOf("KEY_TRUE_AIRSPEED_CALIBRATE_INC "), -1, 13);
    Event(IdOf("KEY_FLAPS_INCR"), 0, 1234567);
    ClickLamp();  // off: header and records
    // Comes after recording is switched off, yet is expected with the Test Twin session: its line
    // stays open until the unload trailer completes it.
    Event(0xFFFF, 3, 20);  // continued by the unload trailer
    Message(15);
    Unload();

    ChildRun run = RunKeylog(folder, {"--json"});
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("", run.err);
    ExpectRecords(run.out, {
                               {"0x1052D", 7, 11, nullptr},
                               {"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"},
                               {"KEY_TRUE_AIRSPEED_CALIBRATE_INC ", -1, 13, "Test Twin"},
                               {"KEY_FLAPS_INCR", 0, 1234567, "Test Twin"},
                               {"0xFFFF", 3, 20, "Test Twin"},
                           });
    // The session object must hold exactly these three keys.
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 5);
    EXPECT_EQ((nlohmann::json{{"title", "Test Twin"}, {"atcType", "Q7T2"}, {"atcModel", "N707QT"}}),
              list[1]["session"]);
}

TEST_F(KeylogOnRecorderLog, AFullBufferFlushAndAResetReadBackWhole) {
    ClickLamp();
    // Names alternate, and value and time both equal i.
    for (int i = 0; i < 400; ++i) Event(IdOf(i % 2 ? "KEY_GEAR_TOGGLE" : "KEY_PAUSE_TOGGLE"), i, i);
    Message(6);  // flush of 400
    // After the reset only the record at time 500 is expected, so the 400 flushed records are
    // gone.
    ClickReset();  // empties the file: a header only
    Event(IdOf("KEY_GEAR_TOGGLE"), 9, 500);
    ClickLamp();
    ChildRun run = RunKeylog(folder, {"--json"});
    EXPECT_EQ(0u, run.exitCode);
    ExpectRecords(run.out, {{"KEY_GEAR_TOGGLE", 9, 500, "Test Twin"}});

    // Another full buffer, flushed after that, is read whole.
    ClickLamp();
    for (int i = 0; i < 400; ++i) Event(IdOf("KEY_GEAR_TOGGLE"), i, i);
    Message(6);
    // 401 is the record at time 500 plus this second batch of 400; no pause toggles come back,
    // because the reset removed them.
    run = RunKeylog(folder, {"--counts", "--json"});
    EXPECT_EQ((nlohmann::json{{{"name", "KEY_GEAR_TOGGLE"}, {"count", 401}}}),
              nlohmann::json::parse(run.out, nullptr, false));
}

TEST_F(KeylogOnRecorderLog, TextsInCodePage1252AndMissingTextsThroughTheRealRecorder) {
    headless::SetCalculatorText("(A:TITLE, string)", "Se\xF1or \x80");  // "Señor €" as the host holds it
    // A missing text is written as "(null)", as the find below shows. JSON gives null, CSV an
    // empty field and the table "(not given)".
    headless::SetCalculatorText("(A:ATC TYPE, string)", nullptr);         // the host gives no text
    headless::SetCalculatorText("(A:ATC MODEL, string)", "N\xE9");
    ClickLamp();
    Event(IdOf("KEY_PAUSE_TOGGLE"), 1, 10);
    ClickLamp();
    ASSERT_NE(std::string::npos, Log().find(" Se\xF1or \x80 \t(null) \tN\xE9 ")) << Log();

    ChildRun run = RunKeylog(folder, {"--json"});
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("", run.err);
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1) << run.out;
    EXPECT_EQ((nlohmann::json{{"title", "Se\u00F1or \u20AC"}, {"atcType", nullptr}, {"atcModel", "N\u00E9"}}),
              list[0]["session"]);
    run = RunKeylog(folder, {"--csv"});
    EXPECT_EQ("title,atcType,atcModel,time,name,value\r\nSe\u00F1or \u20AC,,N\u00E9,10,KEY_PAUSE_TOGGLE,1\r\n", run.out);
    run = RunKeylog(folder, {});
    // The table begins with the session line, so find returns 0.
    EXPECT_EQ(0u, run.out.find("| Se\u00F1or \u20AC | (not given) | N\u00E9\r\n")) << run.out;
}

// ---- hand-made logs --------------------------------------------------------

const char* const HeaderA = "\r\n Test Twin \tQ7T2 \tN707QT \r\n";
const char* const HeaderB = "\r\n Other Plane \tC172 \tN1 \r\n";
const char* const TrailerA = " Unloading Test Twin \tQ7T2 \tN707QT \r\n";
// Built by concatenation so the NUL stays inside the title; a single literal would end at it.
const std::string NulHeader = std::string("\r\n T") + '\0' + "win \tQ7T2 \tN707QT \r\n";

struct OddLog {
    const char* what;
    std::string bytes;
    std::vector<Expected> records;
    const char* cutOff;  // text of the cut-off last line, or null
};

class KeylogOnHandMadeLog : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per test name, emptied by MakeScratchFolder.
        folder = MakeScratchFolder(std::string("keylog_") + info->name());
    }
    ChildRun Read(const std::string& bytes, const std::vector<std::string>& arguments) {
        // Always written under the default log name, which keylog reads when given no path.
        WriteFileBytes(folder + "\\Key_Events_Sent.log", bytes);
        return RunKeylog(folder, arguments);
    }
    std::string folder;
};

TEST_F(KeylogOnHandMadeLog, OddLinesAreReadAsTheRecorderMeantThem) {
    const std::string two = std::string(HeaderA) + "     10  KEY_PAUSE_TOGGLE  1 \r\n     11  KEY_GEAR_TOGGLE  -5 \r\n";
    // A cut-off last line is reported but not taken as a record. The unload trailer ends the
    // session, so the 0xFFFE record after it has none.
    const OddLog logs[] = {
        {"plain CR LF lines", two, {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"}},
         nullptr},
        {"line feeds without carriage returns",
         "\n Test Twin \tQ7T2 \tN707QT \n     10  KEY_PAUSE_TOGGLE  1 \n",
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}}, nullptr},
        {"an event outside the table opens the file, the header follows",
         "\r\n      5  0x1052D  7" + std::string(HeaderA) + "     10  KEY_PAUSE_TOGGLE  1 \r\n",
         {{"0x1052D", 7, 5, nullptr}, {"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}}, nullptr},
        {"events outside the table end the file without a line feed",
         two + "\r\n     12  0xFFFF  3\r\n     13  0x10600  4",
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"},
          {"0xFFFF", 3, 12, "Test Twin"}, {"0x10600", 4, 13, "Test Twin"}},
         nullptr},
        {"the unload trailer continues an event line and ends the session",
         two + "\r\n     12  0xFFFF  3" + TrailerA + "\r\n     14  0xFFFE  1",
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"},
          {"0xFFFF", 3, 12, "Test Twin"}, {"0xFFFE", 1, 14, nullptr}},
         nullptr},
        {"a name with a trailing space keeps it",
         std::string(HeaderA) + "     10  KEY_TRUE_AIRSPEED_CALIBRATE_INC   2 \r\n",
         {{"KEY_TRUE_AIRSPEED_CALIBRATE_INC ", 2, 10, "Test Twin"}}, nullptr},
        {"sessions follow their headers",
         two + TrailerA + HeaderB + "     99  KEY_FLAPS_INCR  0 \r\n",
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"},
          {"KEY_FLAPS_INCR", 0, 99, "Other Plane"}},
         nullptr},
        {"a record cut inside its name", two + "     12  KEY_FLA",
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"}}, "     12  KEY_FLA"},
        {"a record cut before its closing space", two + "     12  KEY_FLAPS_INCR  12",
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"}},
         "     12  KEY_FLAPS_INCR  12"},
        {"a header cut short", two + "\r\n Other Pla",
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"}}, " Other Pla"},
    };
    for (const OddLog& log : logs) {
        SCOPED_TRACE(log.what);
        ChildRun run = Read(log.bytes, {"--json"});
        EXPECT_EQ(0u, run.exitCode);
        ExpectRecords(run.out, log.records);
        // A cut-off line is named on standard error and quoted; otherwise standard error must be
        // empty.
        if (log.cutOff) {
            EXPECT_NE(std::string::npos, run.err.find("last line is cut off")) << run.err;
            EXPECT_NE(std::string::npos, run.err.find(log.cutOff)) << run.err;
        } else {
            EXPECT_EQ("", run.err);
        }
    }
}

TEST_F(KeylogOnHandMadeLog, ALineInTheMiddleThatIsNotUnderstoodIsReportedAndSkipped) {
    ChildRun run = Read(std::string(HeaderA) + "     10  KEY_PAUSE_TOGGLE  1 \r\ngarbage here\r\n     11  KEY_GEAR_TOGGLE  2 \r\n",
                        {"--json"});
    EXPECT_EQ(0u, run.exitCode);
    ExpectRecords(run.out, {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", 2, 11, "Test Twin"}});
    EXPECT_NE(std::string::npos, run.err.find("line 4: garbage here")) << run.err;
}

// The records' times run 1 to 6, so a test can name the kept records by time.
const std::string MixedLog = std::string(HeaderA) +
                             "      1  KEY_GEAR_TOGGLE  1 \r\n"
                             "      2  KEY_PAUSE_TOGGLE  1 \r\n"
                             "      3  KEY_GEAR_TOGGLE  0 \r\n"
                             "      4  KEY_TRUE_AIRSPEED_CALIBRATE_INC   -1 \r\n"
                             "      5  key_gear_up  1 \r\n"
                             "      6  KEY_GEAR_TOGGLE  1 \r\n";

TEST_F(KeylogOnHandMadeLog, NameFilterIgnoresCase) {
    // "Gear" matches key_gear_up too: without a wildcard, a name filter matches any part of the
    // name, ignoring case.
    ChildRun run = Read(MixedLog, {"--name", "Gear", "--json"});
    EXPECT_EQ(0u, run.exitCode);
    ExpectRecords(run.out, {{"KEY_GEAR_TOGGLE", 1, 1, "Test Twin"},
                            {"KEY_GEAR_TOGGLE", 0, 3, "Test Twin"},
                            {"key_gear_up", 1, 5, "Test Twin"},
                            {"KEY_GEAR_TOGGLE", 1, 6, "Test Twin"}});
}

TEST_F(KeylogOnHandMadeLog, CountsComeMostFrequentFirstAndFollowTheFilter) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // KEY_GEAR_TOGGLE comes first with 3; CSV quotes the name that has a trailing space.
    const Case cases[] = {
        {{"--counts", "--csv"},
         "name,count\r\nKEY_GEAR_TOGGLE,3\r\nKEY_PAUSE_TOGGLE,1\r\n\"KEY_TRUE_AIRSPEED_CALIBRATE_INC \",1\r\n"
         "key_gear_up,1\r\n"},
        {{"--counts", "--csv", "--name", "PAUSE"}, "name,count\r\nKEY_PAUSE_TOGGLE,1\r\n"},
        {{"--counts"}, "    count  name\r\n        3  KEY_GEAR_TOGGLE\r\n        1  KEY_PAUSE_TOGGLE\r\n"
                       "        1  KEY_TRUE_AIRSPEED_CALIBRATE_INC \r\n        1  key_gear_up\r\n"},
    };
    for (const Case& c : cases) {
        ChildRun run = Read(MixedLog, c.arguments);
        EXPECT_EQ(0u, run.exitCode);
        EXPECT_EQ(c.out, run.out);
    }
}

TEST_F(KeylogOnHandMadeLog, ValuesComeOutAsPlainNumbers) {
    // Signs and leading zeros are dropped and -0 becomes 0; the smallest 64-bit value comes
    // through unchanged.
    const char* const values[][2] = {{"+3", "3"},   {"007", "7"}, {"-0", "0"},   {"-007", "-7"},   {"0", "0"},
                                     {"12", "12"}, {"-5", "-5"}, {"+0", "0"},   {"-9223372036854775808", "-9223372036854775808"}};
    std::string log = HeaderA, csv = "title,atcType,atcModel,time,name,value\r\n";
    for (const auto& value : values) {
        log += "     10  KEY_PAUSE_TOGGLE  " + std::string(value[0]) + " \r\n";
        csv += "Test Twin,Q7T2,N707QT,10,KEY_PAUSE_TOGGLE," + std::string(value[1]) + "\r\n";
    }
    EXPECT_EQ(csv, Read(log, {"--csv"}).out);
    nlohmann::json list = nlohmann::json::parse(Read(log, {"--json"}).out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == std::size(values));
    // JSON carries the values as numbers, checked against the CSV column.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(std::stoll(values[i][1]), list[i].value("value", 1LL)) << i;
    std::string table = Read(log, {}).out;
    // The table right-aligns the value, so "+3" shows as a bare 3 at the column's end.
    EXPECT_NE(std::string::npos, table.find("KEY_PAUSE_TOGGLE                                           3\r\n")) << table;
}

// Names are remembered up to a bound; past it, every record is still counted.
TEST_F(KeylogOnHandMadeLog, CountsPastTheNameTableAreKeptTogether) {
    std::string log = HeaderA;
    const int distinct = 5000;
    // 5000 distinct names, then one 200-character name, then KEY_0 a second time: 5002 records in
    // all.
    for (int i = 0; i < distinct; ++i) log += "     10  KEY_" + std::to_string(i) + "  1 \r\n";
    log += "     11  KEY_" + std::string(200, 'L') + "  1 \r\n";
    log += "     12  KEY_0  1 \r\n";
    ChildRun run = Read(log, {"--counts", "--json"});
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("(other names)")) << run.err;
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array()) << run.out.substr(0, 400);
    long long total = 0, others = 0;
    for (const nlohmann::json& entry : list) {
        total += entry.value("count", 0LL);
        if (entry.value("name", "") == "(other names)") others = entry.value("count", 0LL);
    }
    // Every record is counted, whether its name was kept or folded into "(other names)".
    EXPECT_EQ(distinct + 2, total);
    EXPECT_GT(others, 1);
    EXPECT_LT(list.size(), static_cast<size_t>(distinct));
    // KEY_0 was seen twice, so it leads with 2.
    EXPECT_EQ((nlohmann::json{{"name", "KEY_0"}, {"count", 2}}), list[0]);
}

TEST_F(KeylogOnHandMadeLog, CsvQuotesWhatASpreadsheetWouldLose) {
    // Fields with a comma or a quote are quoted, with inner quotes doubled, and so is a name that
    // ends in a space.
    ChildRun run = Read("\r\n Twin, \"Deluxe\" \tQ7T2 \tN707QT \r\n     10  KEY_TRUE_AIRSPEED_CALIBRATE_INC   2 \r\n",
                        {"--csv"});
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("title,atcType,atcModel,time,name,value\r\n"
              "\"Twin, \"\"Deluxe\"\"\",Q7T2,N707QT,10,\"KEY_TRUE_AIRSPEED_CALIBRATE_INC \",2\r\n",
              run.out);
}

TEST_F(KeylogOnHandMadeLog, TableShowsEachSessionOnceAboveItsRecords) {
    ChildRun run = Read(std::string(HeaderA) + "     10  KEY_PAUSE_TOGGLE  1 \r\n     11  KEY_GEAR_TOGGLE  -5 \r\n" +
                            TrailerA + HeaderB + "     99  KEY_FLAPS_INCR  0 \r\n",
                        {});
    EXPECT_EQ(0u, run.exitCode);
    // Each session has its own line and column header, and a blank line separates sessions.
    EXPECT_EQ("| Test Twin | Q7T2 | N707QT\r\n"
              "     time  name                                                   value\r\n"
              "       10  KEY_PAUSE_TOGGLE                                           1\r\n"
              "       11  KEY_GEAR_TOGGLE                                           -5\r\n"
              "\r\n"
              "| Other Plane | C172 | N1\r\n"
              "     time  name                                                   value\r\n"
              "       99  KEY_FLAPS_INCR                                             0\r\n",
              run.out);
}

TEST_F(KeylogOnHandMadeLog, MissingLogAndBadArgumentsFail) {
    // A folder given as the log, for the "cannot read" case.
    CreateDirectoryA((folder + "\\a folder").c_str(), nullptr);
    // The system's own text for a missing file, as keylog is expected to report it.
    const std::string notFound = SystemErrorText(ERROR_FILE_NOT_FOUND);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> errorParts;
    };
    const Case cases[] = {
        {{"absent.log"}, {"cannot read absent.log", notFound}},
        {{"a folder"}, {"cannot read a folder: "}},
        {{"--csv", "--json"}, {"--csv", "--json", "usage"}},
        {{"--name"}, {"--name", "usage"}},
        {{"--exclude"}, {"--exclude", "usage"}},
        {{"--since", "soon"}, {"--since", "soon", "usage"}},
        {{"--until", "12x"}, {"--until", "12x", "usage"}},
        {{"--until"}, {"--until", "usage"}},
        {{"--bogus"}, {"unknown option --bogus", "usage"}},
        {{"a.log", "b.log"}, {"b.log", "usage"}},
        {{"--follow", "--counts"}, {"--follow", "--counts", "usage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        ChildRun run = RunKeylog(folder, c.arguments);
        // Exit status 2 with nothing on standard output, for every bad argument.
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_EQ("", run.out);
        for (const std::string& part : c.errorParts) EXPECT_NE(std::string::npos, run.err.find(part)) << run.err;
    }
}

TEST_F(KeylogOnHandMadeLog, HelpGoesToTheOutputAndSucceeds) {
    ChildRun run = RunKeylog(folder, {"--help"});
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("", run.err);
    // Help is written to standard output and exits with status 0.
    for (const char* part : {"usage: keylog", "--exclude", "--since", "--follow", "1252", "Exit status"})
        EXPECT_NE(std::string::npos, run.out.find(part)) << part;
}

// ---- filters ---------------------------------------------------------------

TEST_F(KeylogOnHandMadeLog, FiltersPickRecordsByNameAndTime) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<long long> times;  // of the records kept, MixedLog's times are 1 to 6
    };
    // With a wildcard the pattern must match the whole name: ? is one character and * any run.
    // Repeated --name options widen the match; --exclude removes records. --since and --until
    // include their bounds and take decimals and exponents, so 2.5 to 3.0 keeps only time 3.
    const Case cases[] = {
        {{"--name", "gear"}, {1, 3, 5, 6}},
        {{"--name", "key_gear_*"}, {1, 3, 5, 6}},
        {{"--name", "gear_*"}, {}},  // with a wildcard the pattern spans the whole name
        {{"--name", "KEY_GEAR_?P"}, {5}},
        {{"--name", "KEY_GEAR_?"}, {}},
        {{"--name", "*toggle"}, {1, 2, 3, 6}},
        {{"--name", "*_INC ?"}, {}},
        {{"--name", "*_INC "}, {4}},
        {{"--name", "*"}, {1, 2, 3, 4, 5, 6}},
        {{"--name", "pause", "--name", "UP"}, {2, 5}},
        {{"--exclude", "*toggle"}, {4, 5}},
        {{"--exclude", "gear", "--exclude", "PAUSE"}, {4}},
        {{"--exclude", "*"}, {}},
        {{"--since", "3"}, {3, 4, 5, 6}},
        {{"--until", "3"}, {1, 2, 3}},
        {{"--since", "2", "--until", "4"}, {2, 3, 4}},
        {{"--since", "2.5", "--until", "3.0"}, {3}},
        {{"--since", "2.5", "--until", "2.9"}, {}},
        {{"--since", "-1e3", "--until", "1e1"}, {1, 2, 3, 4, 5, 6}},
        {{"--name", "gear", "--exclude", "*up", "--since", "2"}, {3, 6}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--json");
        ChildRun run = Read(MixedLog, arguments);
        // Status 1 when no record is left, together with a "no record" note.
        EXPECT_EQ(c.times.empty() ? 1u : 0u, run.exitCode);
        nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(list.is_array()) << run.out;
        std::vector<long long> times;
        for (const nlohmann::json& record : list) times.push_back(record.value("time", -1LL));
        EXPECT_EQ(c.times, times);
        if (c.times.empty()) EXPECT_NE(std::string::npos, run.err.find("no record")) << run.err;
    }
}

TEST_F(KeylogOnHandMadeLog, CountsFollowEveryFilter) {
    // --exclude *TOGGLE leaves times 4 and 5, and --until 4 drops 5, so one name remains.
    ChildRun run = Read(MixedLog, {"--counts", "--csv", "--exclude", "*TOGGLE", "--until", "4"});
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("name,count\r\n\"KEY_TRUE_AIRSPEED_CALIBRATE_INC \",1\r\n", run.out);
    run = Read(MixedLog, {"--counts", "--name", "absent"});
    EXPECT_EQ(1u, run.exitCode);
    // With no match, the counts table is just its header, and the status is 1.
    EXPECT_EQ("    count  name\r\n", run.out);
}

// ---- texts the host gave, or did not give ----------------------------------

TEST_F(KeylogOnHandMadeLog, TextsTheHostDidNotGiveAreNullOrBlank) {
    // "(null)" in a header stands for a text the host did not give.
    const std::string log = "\r\n (null) \t(null) \tN1 \r\n     10  KEY_PAUSE_TOGGLE  1 \r\n";
    ChildRun run = Read(log, {"--json"});
    EXPECT_EQ(0u, run.exitCode);
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1) << run.out;
    EXPECT_EQ((nlohmann::json{{"title", nullptr}, {"atcType", nullptr}, {"atcModel", "N1"}}), list[0]["session"]);

    run = Read(log, {"--csv"});
    EXPECT_EQ("title,atcType,atcModel,time,name,value\r\n,,N1,10,KEY_PAUSE_TOGGLE,1\r\n", run.out);
    run = Read(log, {});
    EXPECT_EQ(0u, run.out.find("| (not given) | (not given) | N1\r\n")) << run.out;
}

// ---- hostile logs ----------------------------------------------------------

bool IsUtf8(const std::string& text) {
    return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// A fixed seed gives the same bytes on every run.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Line ends and the record format's own characters come often, so that
    // many lines get some way into the parser.
    const char common[] = "\r\n \t  0123456789-KEY_x";
    for (char& c : bytes) {
        unsigned draw = random();
        // Two draws in three pick from `common`; the third takes any byte from bits 16 to 23. The
        // - 1 leaves out the array's NUL terminator.
        c = draw % 3 ? common[(draw >> 8) % (sizeof common - 1)] : static_cast<char>(draw >> 16);
    }
    return bytes;
}

// The 128 bytes from 0x80 to 0xFF.
std::string AllHighBytes() {
    std::string bytes;
    for (int c = 0x80; c <= 0xFF; ++c) bytes += static_cast<char>(c);
    return bytes;
}

TEST_F(KeylogOnHandMadeLog, HostileLogsGiveValidOutputBoundedNotesAndTheRightStatus) {
    const std::string pause = "     10  KEY_PAUSE_TOGGLE  1 ";
    const std::string gear = "     11  KEY_GEAR_TOGGLE  -5 ";
    struct Case {
        const char* what;
        std::string bytes;
        DWORD exitCode;  // STILL_ACTIVE: 0 or 1, whichever
        std::vector<Expected> records;
        const char* note;  // a part of the error output, or null for none
    };
    // 6 << 20 is a 6 MiB line. The random cases accept either status and are checked only for
    // valid output and short notes.
    const Case cases[] = {
        {"an empty log", "", 1, {}, "holds no record"},
        {"a header only", HeaderA, 1, {}, "holds no record"},
        {"carriage returns only", "\r Test Twin \tQ7T2 \tN707QT \r" + pause + "\r" + gear + "\r", 0,
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"}}, nullptr},
        {"all three line ends mixed", "\n Test Twin \tQ7T2 \tN707QT \r" + pause + "\n" + gear + "\r\n\r\r\n\n", 0,
         {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"}}, nullptr},
        {"one line of 6 MB without a line end", std::string(6 << 20, 'x'), 1, {}, "cut off"},
        {"a line of 6 MB among records", std::string(HeaderA) + pause + "\r\n" + std::string(6 << 20, 'y') + "\r\n" +
                                             gear + "\r\n",
         0, {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}, {"KEY_GEAR_TOGGLE", -5, 11, "Test Twin"}}, "not understood"},
        {"a carriage-return-only log of 6 MB that is not a log", std::string(3 << 20, '\r') + std::string(3 << 20, 'z'),
         1, {}, "cut off"},
        {"NUL bytes in the texts", NulHeader + pause + "\r\n", 0,
         {{"KEY_PAUSE_TOGGLE", 1, 10, nullptr}}, nullptr},
        {"every byte from 0x80 to 0xFF in a title",
         "\r\n " + AllHighBytes() + " \tQ7T2 \tN707QT \r\n" + pause + "\r\n", 0,
         {{"KEY_PAUSE_TOGGLE", 1, 10, nullptr}}, nullptr},
        {"bytes 0x80 to 0xFF as names", std::string(HeaderA) + "     10  " + AllHighBytes() + "  3 \r\n", 0, {}, nullptr},
        {"random bytes", RandomBytes(1 << 20, 7), STILL_ACTIVE, {}, nullptr},
        {"random bytes after a record", std::string(HeaderA) + pause + "\r\n" + RandomBytes(1 << 20, 8), STILL_ACTIVE,
         {}, nullptr},
    };
    // Every case runs in all five output modes.
    const std::vector<std::vector<std::string>> modes = {{}, {"--csv"}, {"--json"}, {"--counts"}, {"--counts", "--json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(folder + "\\Key_Events_Sent.log", c.bytes);
        for (const std::vector<std::string>& mode : modes) {
            SCOPED_TRACE(mode.empty() ? "table" : mode.back());
            ChildRun run = RunKeylog(folder, mode);
            // STILL_ACTIVE is only a marker here that either status 0 or 1 will do.
            if (c.exitCode == STILL_ACTIVE)
                EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode;
            else
                EXPECT_EQ(c.exitCode, run.exitCode);
            EXPECT_TRUE(IsUtf8(run.out));
            EXPECT_TRUE(IsUtf8(run.err));
            // Notes stay under 16 KiB even for a megabyte of random lines.
            EXPECT_LT(run.err.size(), 16u * 1024) << run.err.substr(0, 400);
            if (c.note) EXPECT_NE(std::string::npos, run.err.find(c.note)) << run.err.substr(0, 400);
            // A case with a fixed status and no note must leave standard error empty.
            if (!c.note && c.exitCode != STILL_ACTIVE) EXPECT_EQ("", run.err);
            if (mode.size() && mode.back() == "--json") {
                nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
                EXPECT_TRUE(list.is_array()) << run.out.substr(0, 400);
                // Records are compared only in plain --json mode; the --counts --json array holds
                // counts, not records.
                if (list.is_array() && mode.size() == 1 && !c.records.empty()) {
                    EXPECT_EQ(c.records.size(), list.size());
                    for (size_t i = 0; i < c.records.size() && i < list.size(); ++i) {
                        EXPECT_EQ(c.records[i].name, list[i].value("name", "?"));
                        EXPECT_EQ(c.records[i].time, list[i].value("time", -1LL));
                    }
                }
            }
        }
    }
}

// What the host wrote in code page 1252 comes out as UTF-8 in every format.
TEST_F(KeylogOnHandMadeLog, TextsAreReadAsCodePage1252) {
    // 0x81 has no character in code page 1252; JSON passes it on as U+0081, and the table and CSV
    // show U+FFFD.
    const std::string log = "\r\n Se\xF1or \x80\x9F\xFF \tQ\x81 \tN\xE9 \r\n     10  KEY_PAUSE_TOGGLE  1 \r\n";
    ChildRun run = Read(log, {"--json"});
    EXPECT_EQ(0u, run.exitCode);
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1) << run.out;
    EXPECT_EQ("Se\u00F1or \u20AC\u0178\u00FF", list[0]["session"].value("title", "?"));
    EXPECT_EQ("Q\u0081", list[0]["session"].value("atcType", "?"));
    EXPECT_EQ("N\u00E9", list[0]["session"].value("atcModel", "?"));
    // Table and CSV show a control character as the replacement character.
    run = Read(log, {"--csv"});
    EXPECT_EQ("title,atcType,atcModel,time,name,value\r\nSe\u00F1or \u20AC\u0178\u00FF,Q\uFFFD,N\u00E9,10,"
              "KEY_PAUSE_TOGGLE,1\r\n",
              run.out);
    run = Read(log, {});
    EXPECT_EQ(0u, run.out.find("| Se\u00F1or \u20AC\u0178\u00FF | Q\uFFFD | N\u00E9\r\n")) << run.out;

    const std::string nul = NulHeader + "     10  KEY_PAUSE_TOGGLE  1 \r\n";
    run = Read(nul, {"--json"});
    list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1) << run.out;
    // JSON keeps the NUL in the title; CSV shows it as U+FFFD.
    EXPECT_EQ(std::string("T\0win", 5), list[0]["session"].value("title", "?"));
    run = Read(nul, {"--csv"});
    EXPECT_NE(std::string::npos, run.out.find("\r\nT\uFFFDwin,Q7T2,")) << run.out;
}

TEST_F(KeylogOnHandMadeLog, ALogInAFolderOutsideTheAnsiCodePage) {
    const std::string cyrillic = folder + "\\\u0421\u0438\u043C\u0443\u043B\u044F\u0442\u043E\u0440";  // "Simulator"
    // The scratch folder's clean-up walks ANSI names: this folder cleans up after itself.
    ASSERT_TRUE(CreateDirectoryW(Wide(cyrillic).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    // Deletes the files and then the folder by wide name, on every exit from the test, a failed
    // ASSERT included.
    struct RemovedAfterwards {
        std::wstring folder;
        ~RemovedAfterwards() {
            for (const wchar_t* file : {L"\\Key_Events_Sent.log", L"\\child-out.txt", L"\\child-err.txt"})
                DeleteFileW((folder + file).c_str());
            RemoveDirectoryW(folder.c_str());
        }
    } removed{Wide(cyrillic)};
    // Written through the wide API, because an ANSI name cannot reach this folder.
    HANDLE file = CreateFileW(Wide(cyrillic + "\\Key_Events_Sent.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const std::string log = std::string(HeaderA) + "     10  KEY_PAUSE_TOGGLE  1 \r\n";
    DWORD written = 0;
    WriteFile(file, log.data(), static_cast<DWORD>(log.size()), &written, nullptr);
    CloseHandle(file);

    ChildRun run = RunKeylog(folder, {cyrillic + "\\Key_Events_Sent.log", "--json"});
    EXPECT_EQ(0u, run.exitCode) << run.err;
    ExpectRecords(run.out, {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}});
    // Run from inside that folder, with the default log name.
    run = RunTool("keylog.exe", {"--json"}, cyrillic, folder);
    EXPECT_EQ(0u, run.exitCode) << run.err;
    ExpectRecords(run.out, {{"KEY_PAUSE_TOGGLE", 1, 10, "Test Twin"}});
    // A missing log there is named in UTF-8.
    run = RunKeylog(folder, {cyrillic + "\\absent.log"});
    EXPECT_EQ(2u, run.exitCode);
    // substr drops the scratch path and its backslash, leaving the Cyrillic name, which must
    // appear in UTF-8.
    EXPECT_NE(std::string::npos, run.err.find(cyrillic.substr(folder.size() + 1) + "\\absent.log")) << run.err;
}


// ---- following the log while the simulator writes it ----------------------

namespace following {

// How a step changes the log; None leaves it as it is.
enum class Change { None, Append, Rewrite, Replace, Delete };

void ChangeLog(const std::string& path, Change change, const std::string& bytes) {
    if (change == Change::None) return;
    if (change == Change::Delete) {
        ASSERT_TRUE(DeleteFileA(path.c_str())) << "error " << GetLastError();
        return;
    }
    if (change == Change::Replace) {
        // In one step: the log is never seen empty, only other from where it was read to.
        WriteFileBytes(path + ".new", bytes);
        // MOVEFILE_REPLACE_EXISTING swaps the new file in with a single rename.
        ASSERT_TRUE(MoveFileExA((path + ".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            << "error " << GetLastError();
        return;
    }
    // The recorder's "a" and "w" opens: an append, or an emptied file.
    HANDLE file = CreateFileA(path.c_str(), change == Change::Append ? FILE_APPEND_DATA : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              change == Change::Append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << "error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one byte past each find, so overlapping occurrences count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace following

TEST_F(KeylogOnHandMadeLog, FollowPrintsRecordsAsTheyComeThroughResetsAndANewLog) {
    using following::Change;
    const std::string log = folder + "\\Key_Events_Sent.log";
    // The CSV prefixes of each session's records.
    const std::string a = "Test Twin,Q7T2,N707QT,", b = "Other Plane,C172,N1,";
    // 60 records make the replacement longer than everything read before it.
    std::string longer = HeaderB, longerOut;
    for (int i = 0; i < 60; ++i) {
        longer += "      6  KEY_FLAPS_INCR  " + std::to_string(i) + " \r\n";
        longerOut += b + "6,KEY_FLAPS_INCR," + std::to_string(i) + "\r\n";
    }
    struct Step {
        const char* what;
        Change change;
        std::string bytes;
        std::string out;   // what the step adds to the output
        const char* note;  // a note the step adds to the error output
    };
    const Step steps[] = {
        {"before the log exists", Change::None, "", "title,atcType,atcModel,time,name,value\r\n", "does not exist"},
        {"the log is created", Change::Append, std::string(HeaderA) + "     10  KEY_PAUSE_TOGGLE  1 \r\n",
         a + "10,KEY_PAUSE_TOGGLE,1\r\n", nullptr},
        {"a record is appended", Change::Append, "     11  KEY_GEAR_TOGGLE  -5 \r\n", a + "11,KEY_GEAR_TOGGLE,-5\r\n",
         nullptr},
        {"an event outside the table, without a line end", Change::Append, "\r\n     12  0xFFFF  3",
         a + "12,0xFFFF,3\r\n", nullptr},
        {"the unload trailer continues that line, another session follows", Change::Append,
         std::string(TrailerA) + HeaderB + "     99  KEY_FLAPS_INCR  0 \r\n", b + "99,KEY_FLAPS_INCR,0\r\n", nullptr},
        {"RST empties the log", Change::Rewrite, std::string(HeaderA) + "      5  KEY_GEAR_TOGGLE  7 \r\n",
         a + "5,KEY_GEAR_TOGGLE,7\r\n", "emptied"},
        {"another log put in its place, longer than it was", Change::Replace, longer, longerOut, "replaced"},
        {"the log is deleted", Change::Delete, "", "", "does not exist"},
        {"and created again", Change::Append, std::string(HeaderA) + "      1  KEY_PAUSE_TOGGLE  2 \r\n",
         a + "1,KEY_PAUSE_TOGGLE,2\r\n", nullptr},
    };
    RunningTool tool = StartTool("keylog.exe", {"--follow", "--csv"}, folder, folder);
    ASSERT_TRUE(tool.started) << "error " << GetLastError();
    std::string expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Notes are counted before the change, so a note left by an earlier step cannot satisfy
        // this wait. "does not exist" comes in both the first and the eighth step. For the first
        // step the count starts at 0, so the note must simply appear.
        size_t notesBefore = step.note && step.change != Change::None
                                 ? following::Occurrences(ErrorsSoFar(tool), step.note)
                                 : 0;
        following::ChangeLog(log, step.change, step.bytes);
        expected += step.out;
        if (step.note)
            EXPECT_TRUE(WaitWhileRunning(
                tool, [&] { return following::Occurrences(ErrorsSoFar(tool), step.note) > notesBefore; }, 15000))
                << ErrorsSoFar(tool);
        // Waits until the output is at least as long as expected, then compares it byte for byte.
        bool shown = WaitWhileRunning(tool, [&] { return OutputSoFar(tool).size() >= expected.size(); }, 15000);
        EXPECT_TRUE(shown) << OutputSoFar(tool);
        EXPECT_EQ(expected, OutputSoFar(tool));
        // A missed step stops the loop, since every later step's output builds on this one.
        if (!shown) break;
    }
    ChildRun run = InterruptTool(&tool, 15000);
    // Records were printed, so the exit status is 0.
    EXPECT_EQ(0u, run.exitCode) << "Ctrl+C ends it with the status of a run that printed records";
    EXPECT_EQ(expected, run.out);
}

TEST_F(KeylogOnHandMadeLog, FollowEndsOnCtrlCWithTheStatusOfWhatItPrinted) {
    struct Case {
        std::vector<std::string> arguments;
        DWORD exitCode;
        size_t records;  // in the JSON array
    };
    // MixedLog has 6 records and only one at time 6 or later; a filter that matches nothing gives
    // an empty array and status 1.
    const Case cases[] = {
        {{"--follow", "--json"}, 0, 6},
        {{"--follow", "--json", "--name", "absent"}, 1, 0},
        {{"--follow", "--json", "--since", "6"}, 0, 1},
        {{"--follow"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        WriteFileBytes(folder + "\\Key_Events_Sent.log", MixedLog);
        RunningTool tool = StartTool("keylog.exe", c.arguments, folder, folder);
        ASSERT_TRUE(tool.started);
        // Once the log has been read it says that it waits.
        EXPECT_TRUE(WaitWhileRunning(tool, [&] { return ErrorsSoFar(tool).find("Ctrl+C") != std::string::npos; }, 15000))
            << ErrorsSoFar(tool);
        ChildRun run = InterruptTool(&tool, 15000);
        EXPECT_EQ(c.exitCode, run.exitCode);
        // The table mode prints no array, so the check is only that a record name appears.
        if (c.arguments.back() == "--follow") {
            EXPECT_NE(std::string::npos, run.out.find("KEY_GEAR_TOGGLE")) << run.out;
            continue;
        }
        // The array is closed: what was printed is a whole document.
        nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(list.is_array()) << run.out;
        EXPECT_EQ(c.records, list.size());
    }
}

// In a console window the texts go as characters, not as bytes in the
// window's code page.
TEST_F(KeylogOnHandMadeLog, AConsoleWindowShowsTheTextsAsCharacters) {
    WriteFileBytes(folder + "\\Key_Events_Sent.log",
                   "\r\n Se\xF1or \x80 \tQ7T2 \tN707QT \r\n     10  KEY_PAUSE_TOGGLE  1 \r\n");
    RunningTool tool = StartToolInConsole("keylog.exe", {"--follow"}, folder);
    ASSERT_TRUE(tool.started) << "error " << GetLastError();
    std::string screen;
    bool shown = WaitWhileRunning(
        tool,
        [&] {
            // The screen is read again on every poll, so the last text read is the one reported.
            screen = ConsoleScreen(tool);
            return screen.find("Ctrl+C") != std::string::npos;
        },
        15000);
    ChildRun run = InterruptTool(&tool, 15000);
    EXPECT_TRUE(shown) << screen;
    EXPECT_NE(std::string::npos, screen.find("| Se\u00F1or \u20AC | Q7T2 | N707QT")) << screen;
    EXPECT_NE(std::string::npos, screen.find("KEY_PAUSE_TOGGLE")) << screen;
    EXPECT_EQ(0u, run.exitCode);
}

// keylog --follow reads the whole log and then waits: its peak memory is
// taken while it waits, once the log's last record has been printed.
TEST_F(KeylogOnHandMadeLog, MemoryDoesNotGrowWithTheLog) {
    std::string block = HeaderA;
    const char* const names[] = {"KEY_GEAR_TOGGLE", "KEY_PAUSE_TOGGLE", "KEY_FLAPS_INCR", "KEY_AXIS_THROTTLE1_SET"};
    // A block of 25000 records, with times from 1000 on and four names in turn.
    for (int i = 0; i < 25000; ++i)
        block += "   " + std::to_string(1000 + i) + "  " + names[i % 4] + "  " + std::to_string(i) + " \r\n";
    struct Peak {
        size_t workingSet = 0, pagefile = 0;
    };
    auto measure = [&](size_t logBytes) {
        Peak peak;
        std::string path = folder + "\\Key_Events_Sent.log";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            // Writes whole blocks until logBytes is reached, then one last record, which alone
            // matches the filter. It is printed only once keylog has reached the end of the log.
            for (size_t written = 0; written < logBytes; written += block.size()) out << block;
            out << "   9999  KEY_THE_LAST_ONE  1 \r\n";
        }
        RunningTool tool = StartTool("keylog.exe", {"--follow", "--name", "the_last"}, folder, folder);
        EXPECT_TRUE(tool.started);
        if (!tool.started) return peak;
        // Up to 120 seconds for a log of 48 MiB.
        bool read = WaitForOutput(tool, "KEY_THE_LAST_ONE", 120000);
        EXPECT_TRUE(read) << ReadFileBytes(tool.errPath);
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        // Peak counters are taken while keylog waits, after the whole log has been read.
        if (read && GetProcessMemoryInfo(tool.process.hProcess, &counters, sizeof counters)) {
            peak.workingSet = counters.PeakWorkingSetSize;
            peak.pagefile = counters.PeakPagefileUsage;
        }
        InterruptTool(&tool, 15000);
        return peak;
    };
    Peak small = measure(1 << 20), large = measure(48 << 20);
    ASSERT_GT(small.workingSet, 0u);
    ASSERT_GT(small.pagefile, 0u);
    const size_t margin = 4 << 20;
    // The 48 MiB log may raise either peak by less than 4 MiB over the 1 MiB log.
    EXPECT_LT(large.workingSet, small.workingSet + margin) << small.workingSet << " then " << large.workingSet;
    EXPECT_LT(large.pagefile, small.pagefile + margin) << small.pagefile << " then " << large.pagefile;
}

}  // namespace
