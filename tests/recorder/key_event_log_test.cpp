// The log file as the recorder writes it: every write-out path, the lines for
// events outside the name table, counting and recording with logging on and
// off, and the mended failures (a log that cannot be opened keeps the held
// records for the next write-out).
#include <windows.h>

#include <vector>

#include "key_event_names.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

// Names one action of a case's step list. On and Off both click the lamp, first asserting which
// image the gauge shows (4352 before On, 4353 before Off). A case that contains Unblock also
// starts with the log blocked.
enum Op { On, Off, Ev, Reset, Update, Disconnect, Block, Unblock, NoTexts };
// Only Ev steps read id, value and time; every other op leaves them at zero.
struct Step {
    Op op;
    uint32_t id = 0;
    int32_t value = 0;
    double time = 0;
};
Step E(uint32_t id, int32_t value, double time) { return {Ev, id, value, time}; }

// One table-driven case: the log bytes before and after its steps, and the gauge readout
// afterwards. logCreated is false only where the steps write nothing at all, since Log() reads a
// missing file and an empty one alike.
struct LogCase {
    const char* name;
    const char* initialLog;  // null: no log before the steps
    std::vector<Step> steps;
    const char* expectedLog;
    const char* expectedReadout;
    bool logCreated = true;  // whether the steps leave a log file behind
};

const char* const OldLog = "earlier line\r\n";
// Header bytes as the recorder writes them: a leading CRLF, then title, type and model from the
// texts set before each load, each followed by " \t" except the last, then CRLF.
#define H "\r\n Test Twin \tQ7T2 \tN707QT \r\n"
// The trailer has no leading CRLF, so it follows straight after the last record line or header.
#define T " Unloading Test Twin \tQ7T2 \tN707QT \r\n"

// Record lines round the time to a whole number right-aligned in seven places, then two blanks,
// the name, two blanks, the value, a blank and CRLF: 13.4 gives "     13", 99.6 gives "    100"
// and -3.7 gives "     -4". Lines for ids outside the table start with CRLF and a blank, print the
// id in upper-case hex and end with no CRLF, so whatever is written next continues that line.
const LogCase LogCases[] = {
    {"reset with an empty buffer empties the log and writes one header", OldLog,
     {{Reset}}, H, "Events = 00000"},
    {"reset writes the held records after a fresh header and zeroes the count", OldLog,
     {{On}, E(0x10000, 5, 12), E(0x1052C, -1, 13.4), {Reset}},
     H "     12  KEY_NULL  5 \r\n"
       "     13  KEY_VIEW_CAMERA_SELECT_0  -1 \r\n",
     "Events = 00000"},
    {"switching off with an empty buffer appends one header", OldLog,
     {{On}, {Off}}, "earlier line\r\n" H, "Events = 00000"},
    {"switching off appends the held records; a trailing-space name is followed by three spaces", OldLog,
     {{On}, E(0x1015D, 7, 99.6), E(0x10006, 2147483647, 1234567.2), E(0x10001, -2147483647 - 1, -3.7), {Off}},
     "earlier line\r\n" H
     "    100  KEY_TRUE_AIRSPEED_CALIBRATE_INC   7 \r\n"
     "1234567  --Not Used--  2147483647 \r\n"
     "     -4  KEY_REPLAY_STOP  -2147483648 \r\n",
     "Events = 00003"},
    {"after switching off no record is taken; switching on again takes records anew", nullptr,
     {{On}, E(0x10002, 1, 1), {Off}, E(0x10003, 2, 2), {On}, E(0x10004, 3, 3), {Off}},
     H "      1  KEY_SELECT_1  1 \r\n" H "      3  KEY_SELECT_3  3 \r\n", "Events = 00003"},
    {"with logging off after load events are counted, not recorded", nullptr,
     {E(0x10010, 1, 1), E(0x10011, 1, 2), {On}, {Off}}, H, "Events = 00002"},
    {"the five main axes are neither counted nor recorded, their neighbours are", nullptr,
     {{On}, E(0x100E1, 1, 1), E(0x100E2, 2, 2), E(0x100E3, 3, 3), E(0x100E4, 4, 4), E(0x100E5, 5, 5),
      E(0x100E6, 6, 6), E(0x100E7, 7, 7), {Off}},
     H "      1  --Not Used--  1 \r\n      7  KEY_PROP_PITCH_SET  7 \r\n", "Events = 00002"},
    {"unload with an empty buffer and no header since load leaves the log as it was", OldLog,
     {{Disconnect}}, "earlier line\r\n", "Events = 00000"},
    {"unload with an empty buffer and no log creates it empty", nullptr, {{Disconnect}}, "", "Events = 00000"},
    {"unload with an empty buffer after a header appends only the trailer", nullptr,
     {{On}, {Off}, {Disconnect}}, H T, "Events = 00000"},
    {"unload writes a header, the held records and the trailer", OldLog,
     {{On}, E(0x10020, 8, 20), {Disconnect}},
     "earlier line\r\n" H "     20  KEY_HEADING_GYRO_SET  8 \r\n" T, "Events = 00001"},
    {"an update pass with fewer than 400 records writes nothing", nullptr,
     {{On}, E(0x10020, 8, 20), {Update}, {Update}}, "", "Events = 00001", false},
    {"a second unload writes no cleared records again, only another trailer", nullptr,
     {{On}, E(0x10020, 8, 20), {Disconnect}, {Disconnect}},
     H "     20  KEY_HEADING_GYRO_SET  8 \r\n" T T, "Events = 00001"},
    {"ids outside the table write an immediate line each, and are not counted", nullptr,
     {E(0xFFFF, 9, 5), E(0x1052D, -1, 6.2), E(0, 0, 0), E(0xFFFFFFFF, 1, -7)},
     "\r\n       5  0xFFFF  9\r\n       6  0x1052D  -1\r\n       0  0x0  0\r\n      -7  0xFFFFFFFF  1",
     "Events = 00000"},
    {"an immediate line is written whatever the logging state, and the next line continues it", nullptr,
     {{On}, E(0x10000, 1, 1), E(0x1052D, 4, 2), {Off}},
     "\r\n       2  0x1052D  4" H "      1  KEY_NULL  1 \r\n", "Events = 00001"},
    {"null aircraft texts print as (null)", nullptr,
     {{NoTexts}, {On}, {Off}, {Disconnect}},
     "\r\n (null) \t(null) \t(null) \r\n Unloading (null) \t(null) \t(null) \r\n", "Events = 00000"},

    // A log that cannot be opened: the held records stay for the next write-out.
    {"switching off with the log blocked keeps the records for the next write-out", nullptr,
     {{On}, E(0x10000, 1, 1), E(0x10001, 2, 2), {Off}, {Unblock}, {On}, E(0x10002, 3, 3), {Off}},
     H "      1  KEY_NULL  1 \r\n      2  KEY_REPLAY_STOP  2 \r\n      3  KEY_SELECT_1  3 \r\n",
     "Events = 00003"},
    {"reset with the log blocked zeroes the count but keeps the records", nullptr,
     {{On}, E(0x10000, 1, 1), {Reset}, {Unblock}, {Off}},
     H "      1  KEY_NULL  1 \r\n", "Events = 00000"},
    {"unload with the log blocked keeps the records for a later write-out", nullptr,
     {{On}, E(0x10000, 1, 1), {Disconnect}, {Unblock}, {Disconnect}},
     H "      1  KEY_NULL  1 \r\n" T, "Events = 00001"},
    {"a reset whose open fails still counts as a header written: unload adds the trailer", nullptr,
     {{Reset}, {Unblock}, {Disconnect}}, T, "Events = 00000"},
    {"switching off with the log blocked writes no header, so unload adds no trailer", nullptr,
     {{On}, {Off}, {Unblock}, {Disconnect}}, "", "Events = 00000"},
    {"an immediate line with the log blocked is dropped", nullptr,
     {E(0xFFFF, 1, 1), {Unblock}, E(0xFFFF, 2, 2)}, "\r\n       2  0xFFFF  2", "Events = 00000"},
};

class KeyEventLog : public RecorderTest {};

TEST_F(KeyEventLog, WriteOutPathsWriteTheseBytes) {
    for (const LogCase& c : LogCases) {
        SCOPED_TRACE(c.name);
        // Each case starts fresh: unload first so any write-out it makes lands before the log is
        // deleted, then restore the initial log, reset the host, set the three aircraft texts and
        // load again. Without this, held records, counts or the header-written state would carry
        // from one case into the next.
        Unload();
        UnblockLog();
        DeleteFileA(LogPath().c_str());
        if (c.initialLog) WriteFileBytes(LogPath(), c.initialLog);
        ResetHost();
        SetCalculatorText("(A:TITLE, string)", "Test Twin");
        SetCalculatorText("(A:ATC TYPE, string)", "Q7T2");
        SetCalculatorText("(A:ATC MODEL, string)", "N707QT");
        Load();
        // Cases that unblock the log start with it blocked.
        for (const Step& step : c.steps)
            if (step.op == Unblock) {
                // Block once before the steps and stop searching, so a case with several Unblock
                // steps still starts blocked only once.
                BlockLog();
                break;
            }
        for (const Step& step : c.steps) {
            switch (step.op) {
            // The image check confirms the lamp is in the state the case expects before clicking.
            // Being an ASSERT, a mismatch ends the whole test and skips every later case.
            case On: ASSERT_EQ(4352, ShownImage(gauge)); ClickLamp(); break;
            case Off: ASSERT_EQ(4353, ShownImage(gauge)); ClickLamp(); break;
            case Ev: Event(step.id, step.value, step.time); break;
            case Reset: ClickReset(); break;
            case Update: Message(ServicePreUpdate); break;
            case Disconnect: Message(ServiceDisconnect); break;
            case Block: BlockLog(); break;
            case Unblock: UnblockLog(); break;
            case NoTexts:
                SetCalculatorText("(A:TITLE, string)", nullptr);
                SetCalculatorText("(A:ATC TYPE, string)", nullptr);
                SetCalculatorText("(A:ATC MODEL, string)", nullptr);
                break;
            }
        }
        // The readout shows the count in five digits, so 3 events read "Events = 00003".
        EXPECT_EQ(c.expectedReadout, RefreshText(gauge));
        // Checked apart from the contents because an empty log and no log both read as "".
        EXPECT_EQ(c.logCreated, FileExists(LogPath()));
        EXPECT_EQ(std::string(c.expectedLog), Log());
    }
}

// The 401st event before the update pass is counted, not recorded; the pass
// appends one header and exactly 400 records, and a later unload with an
// empty buffer appends only the trailer.
TEST_F(KeyEventLog, FullBufferIsFlushedByTheNextUpdatePass) {
    // The lamp starts off, so this click switches logging on and writes nothing yet.
    ClickLamp();
    std::string expected = Header;
    // 401 events with distinct ids from 0x10300 and values from -200 to 200. The first 400 fill
    // the buffer; the 401st is counted but not recorded, so only i < 400 enters the expected text.
    for (int i = 0; i < 401; ++i) {
        uint32_t id = 0x10300 + static_cast<uint32_t>(i);
        Event(id, i - 200, 1000 + i);
        if (i < 400) expected += RecordLine(1000 + i, KeyEventNameTable[id - KeyEventFirstId], i - 200);
    }
    EXPECT_EQ("Events = 00401", RefreshText(gauge));
    EXPECT_FALSE(FileExists(LogPath())) << "a full buffer waits for the update pass";
    Message(ServicePostUpdate);
    EXPECT_FALSE(FileExists(LogPath())) << "message 10 flushes nothing";
    // Only the pre-update message flushes a full buffer, writing one header and all 400 records.
    Message(ServicePreUpdate);
    EXPECT_EQ(expected, Log());
    // A second pass finds the buffer empty and writes nothing, not even a header.
    Message(ServicePreUpdate);
    EXPECT_EQ(expected, Log()) << "the buffer was emptied by the flush";

    // Recording goes on into the emptied buffer.
    Event(0x10000, 1, 1);
    // Switching off writes a header and the one record taken after the flush.
    ClickLamp();
    expected += Header + RecordLine(1, "KEY_NULL", 1);
    EXPECT_EQ(expected, Log());
    // A header has been written since load, so unloading with an empty buffer appends just the
    // trailer.
    Message(ServiceDisconnect);
    EXPECT_EQ(expected + Trailer, Log());
}

// A blocked flush fails to open the log and keeps all 400 records. The buffer therefore stays
// full, so the event after unblocking is counted but not recorded. The next pass writes exactly
// those 400 records, while the count reaches 401.
TEST_F(KeyEventLog, FlushWithTheLogBlockedKeepsTheFullBufferForTheNextPass) {
    ClickLamp();
    for (int i = 0; i < 400; ++i) Event(0x10000, i, i);
    BlockLog();
    Message(ServicePreUpdate);
    UnblockLog();
    Event(0x10001, 0, 0);  // the buffer is still full: counted, not recorded
    Message(ServicePreUpdate);
    std::string expected = Header;
    for (int i = 0; i < 400; ++i) expected += RecordLine(i, "KEY_NULL", i);
    EXPECT_EQ(expected, Log());
    EXPECT_EQ("Events = 00401", RefreshText(gauge));
}

// The header's texts are fetched afresh, in this order, for every header and
// trailer; the time stamp is read once per recorded event.
TEST_F(KeyEventLog, HostTextsAndTokenAreReadAsEachLineNeedsThem) {
    // Calls are cleared first so only the reads made by these steps are counted.
    ClearCalls();
    ClickLamp();
    Event(0x10000, 1, 1);
    // 0x100E4 is one of the five main axes, which are neither counted nor recorded, so three
    // events give two time-stamp reads.
    Event(0x100E4, 1, 1);
    Event(0x10001, 1, 1);
    EXPECT_EQ(2u, CountCalls(EntryReadTokenVar));
    for (const ServiceCall& call : Calls())
        if (call.entry == EntryReadTokenVar) EXPECT_EQ(1, call.id) << "token 1 is the time stamp";
    // The switch-off writes a header and the disconnect a trailer, and each fetches the three
    // texts in turn: six calculator calls. The switch-on fetched none, which is why the list
    // starts with the header's.
    ClickLamp();
    Message(ServiceDisconnect);
    std::vector<std::string> expressions;
    for (const ServiceCall& call : Calls())
        if (call.entry == EntryRunCalculatorCode) expressions.push_back(call.text);
    const std::vector<std::string> expected = {
        "(A:TITLE, string)", "(A:ATC TYPE, string)", "(A:ATC MODEL, string)",
        "(A:TITLE, string)", "(A:ATC TYPE, string)", "(A:ATC MODEL, string)"};
    EXPECT_EQ(expected, expressions);
}

}  // namespace
