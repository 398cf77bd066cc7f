// Write-outs whose writes fail part way: the module's C runtime writes are
// made to fail after a number of bytes, or its close to report failure. A
// failed write-out must leave the log as it was just after its open (no
// cut-off line) and keep the held records for the next write-out, which then
// writes every one of them once.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import_faults.h"
#include "key_event_names.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

enum class Fault { None, ShortWrite, FailedClose };

// The module formats with its own routines and hands the characters to
// msvcrt's fputc and fwrite; the fault layer watches those and fclose. A
// short write lets a number of bytes through, then fails as a write onto a
// full disk does; a failed close really closes the stream (its bytes reach
// the file) but reports a failure, as one whose last flush failed does.
void Arm(Fault fault, long budget) {
    import_faults::ClearFaults();
    if (fault == Fault::ShortWrite) import_faults::LimitBytes(budget);
    if (fault == Fault::FailedClose) import_faults::Fail("fclose", 0, true, EOF);
}

void Disarm() { import_faults::ClearFaults(); }

enum class Path { Flush, Reset, ActivateOff, Unload, Immediate };

const char* PathName(Path path) {
    switch (path) {
    case Path::Flush: return "flush";
    case Path::Reset: return "reset";
    case Path::ActivateOff: return "activate off";
    case Path::Unload: return "unload";
    case Path::Immediate: return "immediate line";
    }
    return "?";
}

const char* const OldLog = "earlier line\r\n";

// Bytes as the module formats them: the log's text without its carriage returns.
long FormattedLength(const std::string& logText) {
    long length = 0;
    for (char c : logText) length += c != '\r';
    return length;
}

class WriteOutFailure : public RecorderTest {
protected:
    void TearDown() override {
        Disarm();
        RecorderTest::TearDown();
    }

    void Restart() {
        Disarm();
        Unload();
        DeleteFileA(LogPath().c_str());
        WriteFileBytes(LogPath(), OldLog);
        Load();
        bool fputc = import_faults::Watch(module.handle, "msvcrt.dll", "fputc");
        bool fwrite = import_faults::Watch(module.handle, "msvcrt.dll", "fwrite");
        ASSERT_TRUE(fputc || fwrite) << "the module writes its stream through msvcrt";
        ASSERT_TRUE(import_faults::Watch(module.handle, "msvcrt.dll", "fclose"));
    }

    // Takes the records the path writes out; returns their lines.
    std::string TakeRecords(Path path) {
        if (path == Path::Immediate) return {};
        ClickLamp();
        int count = path == Path::Flush ? 400 : 3;
        std::string lines;
        for (int i = 0; i < count; ++i) {
            uint32_t id = 0x10100 + static_cast<uint32_t>(i);
            Event(id, i - 1, 100 + i);
            lines += RecordLine(100 + i, KeyEventNameTable[id - KeyEventFirstId], i - 1);
        }
        return lines;
    }

    void RunPath(Path path) {
        switch (path) {
        case Path::Flush: Message(ServicePreUpdate); break;
        case Path::Reset: ClickReset(); break;
        case Path::ActivateOff: ClickLamp(); break;
        case Path::Unload: Message(ServiceDisconnect); break;
        case Path::Immediate: Event(0x1052D, 7, 42); break;
        }
    }

    // The log after one successful run of the path with these records.
    static std::string Written(Path path, const std::string& records, const std::string& before) {
        switch (path) {
        case Path::Flush:
        case Path::ActivateOff: return before + Header + records;
        case Path::Reset: return Header + records;
        case Path::Unload: return before + Header + records + Trailer;
        case Path::Immediate: return before + "\r\n      42  0x1052D  7";
        }
        return {};
    }
};

// Every path, failing at several points of its output and at its close: the
// log keeps the length it had after the open, the records stay held, and the
// next write-out of the same path writes them once.
TEST_F(WriteOutFailure, FailedWritesLeaveTheLogAsOpenedAndKeepTheRecords) {
    const Path paths[] = {Path::Flush, Path::Reset, Path::ActivateOff, Path::Unload, Path::Immediate};
    for (Path path : paths) {
        // The size of this path's whole output, to place the failures in it.
        Restart();
        if (HasFatalFailure()) return;
        const std::string records = TakeRecords(path);
        const long total = FormattedLength(Written(path, records, ""));
        const long headerLength = FormattedLength(Header);
        std::vector<long> budgets = {0, 1, headerLength - 1, headerLength, headerLength + 9, total / 2, total - 1};
        if (path == Path::Immediate) budgets = {0, 1, 5, total - 1};

        struct Attempt {
            Fault fault;
            long budget;
        };
        std::vector<Attempt> attempts;
        for (long budget : budgets) attempts.push_back({Fault::ShortWrite, budget});
        attempts.push_back({Fault::FailedClose, 0});

        for (const Attempt& attempt : attempts) {
            SCOPED_TRACE(std::string(PathName(path)) +
                         (attempt.fault == Fault::ShortWrite ? ", short write after " + std::to_string(attempt.budget) + " bytes"
                                                             : ", failed close"));
            Restart();
            if (HasFatalFailure()) return;
            const std::string taken = TakeRecords(path);
            const std::string readout = RefreshText(gauge);
            Arm(attempt.fault, attempt.budget);
            RunPath(path);
            const int strikes = import_faults::Strikes();
            Disarm();
            ASSERT_LE(1, strikes) << "the fault was not reached";

            EXPECT_EQ(path == Path::Reset ? "" : OldLog, Log()) << "back to the length after the open";
            EXPECT_EQ(path == Path::Reset ? "Events = 00000" : readout, RefreshText(gauge))
                << "a reset zeroes the count whatever its writes did";

            // The next write-out of the same path writes the held records once.
            const std::string before = Log();
            if (path == Path::ActivateOff) ClickLamp();  // on again, nothing taken
            RunPath(path);
            EXPECT_EQ(Written(path, taken, before), Log());
            if (path == Path::Flush) {
                Message(ServicePreUpdate);
                EXPECT_EQ(Written(path, taken, before), Log()) << "the flush emptied the buffer";
            }
        }
    }
}

// While a full buffer cannot be written out, new events are counted and not
// recorded; once the log takes them, exactly the 400 held records go out.
TEST_F(WriteOutFailure, FullBufferThatCannotBeWrittenCountsButDoesNotRecord) {
    Restart();
    if (HasFatalFailure()) return;
    const std::string records = TakeRecords(Path::Flush);
    for (int attempt = 0; attempt < 3; ++attempt) {
        Arm(Fault::ShortWrite, 1000 * attempt);
        Message(ServicePreUpdate);
        Disarm();
        EXPECT_EQ(OldLog, Log());
        Event(0x10000, attempt, 9000 + attempt);
    }
    EXPECT_EQ("Events = 00403", RefreshText(gauge));
    Message(ServicePreUpdate);
    EXPECT_EQ(std::string(OldLog) + Header + records, Log());
}

// The header flag after a failed write-out: a switch-off whose header was
// taken back has written no header, so an unload with nothing held adds no
// trailer; a reset counts as a header written once its open succeeded,
// as it does when its open fails.
TEST_F(WriteOutFailure, HeaderFlagAfterAFailedWriteOut) {
    struct Case {
        const char* name;
        bool reset;  // a reset instead of a switch-off
        const char* expected;
    };
    const Case cases[] = {
        {"switch-off", false, "earlier line\r\n"},
        {"reset", true, " Unloading Test Twin \tQ7T2 \tN707QT \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        if (HasFatalFailure()) return;
        if (!c.reset) ClickLamp();
        Arm(Fault::FailedClose, 0);
        if (c.reset)
            ClickReset();
        else
            ClickLamp();
        Disarm();
        Message(ServiceDisconnect);
        EXPECT_EQ(c.expected, Log());
    }
}

}  // namespace
