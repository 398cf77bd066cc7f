// The recorder writing onto a real disk that fills up, then gets room again.
// full_disk.sh mounts a small file system for it and names its folder in
// QUILLET_FULL_DISK; without it the test is skipped.
//
// After every flush the log is either as it was or longer by exactly one
// header and the 400 held records; once room is back, every record taken
// reaches the log once, in order.
#include <windows.h>

#include <deque>

#include "key_event_names.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

const DWORD RoomLeft = 16 * 1024;

// Where two log texts part, with a little of each from there: the logs run to
// tens of kilobytes, too long to print whole.
std::string Parting(const std::string& want, const std::string& got) {
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    return "they part at byte " + std::to_string(at) + " of " + std::to_string(want.size()) + " expected, " +
           std::to_string(got.size()) + " present; expected \"" + want.substr(at, 60) + "\", present \"" +
           got.substr(at, 60) + "\"";
}

class FullDisk : public RecorderTest {};

TEST_F(FullDisk, FlushesAreWholeOrNothingAndNoRecordIsLost) {
    const std::string windowsPath = FullDiskFolder();
    if (windowsPath.empty()) GTEST_SKIP() << "no small file system mounted (full_disk.sh does it as root)";
    Unload();
    ASSERT_TRUE(SetCurrentDirectoryA(windowsPath.c_str())) << windowsPath << " error " << GetLastError();
    folder = windowsPath;
    DeleteFileA(LogPath().c_str());
    const std::string filler = folder + "\\filler";
    ASSERT_TRUE(FillDisk(filler, RoomLeft)) << "error " << GetLastError();
    Load();

    ClickLamp();
    std::deque<std::string> held;  // record lines the module holds, by the loading rules
    std::string expected;           // the log as it must read
    int failedFlushes = 0, flushesAfterRoom = 0, taken = 0;
    const int Blocks = 8;
    for (int block = 0; block < Blocks; ++block) {
        if (block == 4) ASSERT_TRUE(DeleteFileA(filler.c_str())) << "room again";
        for (int i = 0; i < 500; ++i) {
            uint32_t id = 0x10100 + static_cast<uint32_t>(i % 300);
            double time = block * 1000 + i;
            Event(id, i, time);
            if (held.size() < 400) {
                held.push_back(RecordLine(time, KeyEventNameTable[id - KeyEventFirstId], i));
                ++taken;
            }
        }
        Message(ServicePreUpdate);
        std::string after = Log();
        std::string blockText = Header;
        for (const std::string& line : held) blockText += line;
        if (after == expected) {
            ++failedFlushes;
        } else {
            ASSERT_TRUE(expected + blockText == after)
                << "flush " << block << " left a part of its output: " << Parting(expected + blockText, after);
            expected = after;
            held.clear();
            if (block >= 4) ++flushesAfterRoom;
        }
    }
    ClickLamp();
    std::string rest = Header;
    for (const std::string& line : held) rest += line;
    expected += rest;
    EXPECT_TRUE(expected == Log()) << Parting(expected, Log());
    EXPECT_LT(0, failedFlushes) << "the disk never filled up";
    EXPECT_LT(0, flushesAfterRoom);
    std::printf("full disk: %d records taken, %d flushes failed, log %u bytes\n", taken, failedFlushes,
                static_cast<unsigned>(Log().size()));
    Unload();
    DeleteFileA(LogPath().c_str());
}

}  // namespace
