// keylog on logs that the real recorder wrote in the headless host (events
// in, log out, keylog back to the same events), and on hand-made logs with
// the odd lines the recorder's format allows or a crash leaves behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "key_event_names.h"
#include "recorder_fixture.h"

namespace {

uint32_t IdOf(const char* name) {
    for (uint32_t i = 0; i < KeyEventNameCount; ++i)
        if (std::strcmp(KeyEventNameTable[i], name) == 0) return KeyEventFirstId + i;
    ADD_FAILURE() << "no key event " << name;
    return 0;
}

struct Expected {
    std::string name;
    long long value;
    long long time;
    const char* title;  // null: no header before it
};

ChildRun RunKeylog(const std::string& folder, const std::vector<std::string>& arguments) {
    ChildRun run = RunTool("keylog.exe", arguments, folder, folder);
    EXPECT_TRUE(run.started) << "error " << GetLastError();
    return run;
}

void ExpectRecords(const std::string& json, const std::vector<Expected>& expected) {
    nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    ASSERT_TRUE(list.is_array()) << json;
    ASSERT_EQ(expected.size(), list.size()) << json;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i) + ": " + list[i].dump());
        EXPECT_EQ(expected[i].name, list[i].value("name", "?"));
        EXPECT_EQ(expected[i].value, list[i].value("value", -999LL));
        EXPECT_EQ(expected[i].time, list[i].value("time", -999LL));
        const nlohmann::json& session = list[i]["session"];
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
    ClickLamp();  // recording on
    Event(IdOf("KEY_PAUSE_TOGGLE"), 1, 10);
    Event(KeyEventLastId + 1, 7, 11);          // outside the table: a line of its own at once
    Event(IdOf("KEY_AXIS_RUDDER_SET"), 50, 12);  // never recorded
    Event(IdOf("KEY_TRUE_AIRSPEED_CALIBRATE_INC "), -1, 13);
    Event(IdOf("KEY_FLAPS_INCR"), 0, 1234567);
    ClickLamp();  // off: header and records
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
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 5);
    EXPECT_EQ((nlohmann::json{{"title", "Test Twin"}, {"atcType", "Q7T2"}, {"atcModel", "N707QT"}}),
              list[1]["session"]);
}

TEST_F(KeylogOnRecorderLog, AFullBufferFlushAndAResetReadBackWhole) {
    ClickLamp();
    for (int i = 0; i < 400; ++i) Event(IdOf(i % 2 ? "KEY_GEAR_TOGGLE" : "KEY_PAUSE_TOGGLE"), i, i);
    Message(6);  // flush of 400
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
    run = RunKeylog(folder, {"--counts", "--json"});
    EXPECT_EQ((nlohmann::json{{{"name", "KEY_GEAR_TOGGLE"}, {"count", 401}}}),
              nlohmann::json::parse(run.out, nullptr, false));
}

// ---- hand-made logs --------------------------------------------------------

const char* const HeaderA = "\r\n Test Twin \tQ7T2 \tN707QT \r\n";
const char* const HeaderB = "\r\n Other Plane \tC172 \tN1 \r\n";
const char* const TrailerA = " Unloading Test Twin \tQ7T2 \tN707QT \r\n";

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
        folder = MakeScratchFolder(std::string("keylog_") + info->name());
    }
    ChildRun Read(const std::string& bytes, const std::vector<std::string>& arguments) {
        WriteFileBytes(folder + "\\Key_Events_Sent.log", bytes);
        return RunKeylog(folder, arguments);
    }
    std::string folder;
};

TEST_F(KeylogOnHandMadeLog, OddLinesAreReadAsTheRecorderMeantThem) {
    const std::string two = std::string(HeaderA) + "     10  KEY_PAUSE_TOGGLE  1 \r\n     11  KEY_GEAR_TOGGLE  -5 \r\n";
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

const std::string MixedLog = std::string(HeaderA) +
                             "      1  KEY_GEAR_TOGGLE  1 \r\n"
                             "      2  KEY_PAUSE_TOGGLE  1 \r\n"
                             "      3  KEY_GEAR_TOGGLE  0 \r\n"
                             "      4  KEY_TRUE_AIRSPEED_CALIBRATE_INC   -1 \r\n"
                             "      5  key_gear_up  1 \r\n"
                             "      6  KEY_GEAR_TOGGLE  1 \r\n";

TEST_F(KeylogOnHandMadeLog, NameFilterIgnoresCase) {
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

TEST_F(KeylogOnHandMadeLog, CsvQuotesWhatASpreadsheetWouldLose) {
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
    struct Case {
        std::vector<std::string> arguments;
        DWORD exitCode;
        const char* errorPart;
    };
    const Case cases[] = {
        {{"absent.log"}, 1, "cannot read absent.log"},
        {{"--csv", "--json"}, 2, "usage"},
        {{"--name"}, 2, "usage"},
        {{"a.log", "b.log"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        ChildRun run = RunKeylog(folder, c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode);
        EXPECT_EQ("", run.out);
        EXPECT_NE(std::string::npos, run.err.find(c.errorPart)) << run.err;
    }
}

}  // namespace
