// Logs longer than a signed and an unsigned 32-bit length can tell, made
// sparse so that they cost no disk. Every write-out appends at the log's true
// end and leaves its first line alone; on a full disk a failed write-out
// leaves the log exactly as long as it was, and its records go out once there
// is room again.
//
// These logs are never read whole: only their first bytes and what was
// appended behind their old end.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "key_event_names.h"
#include "panel_services.h"
#include "recorder_fixture.h"
#include "test_paths.h"

using namespace headless;

namespace {

const char* const FirstLine = " Old Twin \tQ7T2 \tN100QT \r\n      1  KEY_NULL  0 \r\n";
const long long MiB = 1024 * 1024;

struct SizeCase {
    const char* name;
    long long length;
};
// Just past the signed 32-bit range, and past 4 GiB by a length that the
// unsigned 32-bit range would take for a short log.
const SizeCase Sizes[] = {
    {"2100 MiB", 2100 * MiB},
    {"4100 MiB", 4100 * MiB},
};

long long FileLength(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// Up to count bytes from offset; fewer where the file ends first.
std::string ReadAt(const std::string& path, long long offset, size_t count) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(count, '\0');
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD got = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !ReadFile(file, &bytes[0], static_cast<DWORD>(count), &got, nullptr))
        got = 0;
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

// How many of the lines appear in the text one after the other, in order.
size_t FoundInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t found = 0, at = 0;
    for (const std::string& line : lines) {
        size_t next = text.find(line, at);
        if (next == std::string::npos) break;
        at = next + line.size();
        ++found;
    }
    return found;
}

enum class Path { Immediate, ActivateOff, Flush, Unload };

struct PathCase {
    const char* name;
    Path path;
    int records;              // taken before the write-out
    unsigned long roomLeft;   // on the full disk: less than the write-out needs
};

class LargeLog : public RecorderTest {
protected:
    void TearDown() override {
        RecorderTest::TearDown();
        DeleteFileA(LogPath().c_str());
        if (!filler.empty()) DeleteFileA(filler.c_str());
    }

    // Takes the records of one write-out with time stamps of their own;
    // logging is switched on for them when it is off.
    void TakeRecords(const PathCase& c, int step) {
        taken.clear();
        if (c.records == 0) return;
        if (!logging) ClickLamp();
        logging = true;
        for (int i = 0; i < c.records; ++i) {
            uint32_t id = 0x10100 + static_cast<uint32_t>(i % 300);
            double time = 100000.0 * step + i;
            Event(id, i - 1, time);
            taken.push_back(RecordLine(time, KeyEventNameTable[id - KeyEventFirstId], i - 1));
        }
    }

    // Runs the write-out once; a switch-off that failed left logging off, so
    // it is switched on again (nothing taken) before the next switch-off.
    void RunPath(const PathCase& c, int step) {
        switch (c.path) {
        case Path::Immediate: Event(0x1052D, 7, 100000.0 * step); break;
        case Path::ActivateOff:
            if (!logging) ClickLamp();
            ClickLamp();
            logging = false;
            break;
        case Path::Flush: Message(ServicePreUpdate); break;
        case Path::Unload: Message(ServiceDisconnect); break;
        }
    }

    // What a successful run of the write-out appends.
    std::string Appended(const PathCase& c, int step) const {
        if (c.path == Path::Immediate) {
            char line[64];
            std::snprintf(line, sizeof line, "\r\n %7.0f  0x1052D  7", 100000.0 * step);
            return line;
        }
        std::string text = Header;
        for (const std::string& line : taken) text += line;
        if (c.path == Path::Unload) text += Trailer;
        return text;
    }

    // The log is its old length plus exactly the appended text, found at its
    // old end, and its first line is as it was. Returns the records found.
    size_t ExpectAppended(long long before, const std::string& appended) {
        const long long after = FileLength(LogPath());
        const std::string tail = ReadAt(LogPath(), before, appended.size() + 64);
        EXPECT_EQ(before + static_cast<long long>(appended.size()), after)
            << "from " << before << " bytes; " << FoundInOrder(tail, taken) << " of " << taken.size()
            << " records found behind the old end";
        EXPECT_TRUE(tail == appended) << "behind the old end: \"" << tail.substr(0, 120) << "\"";
        EXPECT_EQ(FirstLine, ReadAt(LogPath(), 0, std::char_traits<char>::length(FirstLine)));
        const size_t found = FoundInOrder(tail, taken);
        std::printf("  %lld -> %lld bytes, %u of %u records behind the old end\n", before, after,
                    static_cast<unsigned>(found), static_cast<unsigned>(taken.size()));
        return found;
    }

    std::vector<std::string> taken;  // record lines of the records held for the next write-out
    bool logging = false;
    std::string filler;
};

// With room on the disk: one log of each size takes every write-out in turn,
// each appended behind the last.
TEST_F(LargeLog, WriteOutsAppendAtTheTrueEnd) {
    const PathCase steps[] = {
        {"immediate line", Path::Immediate, 0, 0},
        {"switch-off", Path::ActivateOff, 10, 0},
        {"flush", Path::Flush, 400, 0},
        {"unload", Path::Unload, 3, 0},
    };
    for (const SizeCase& size : Sizes) {
        Unload();
        ASSERT_TRUE(WriteSparseFile(LogPath(), FirstLine, static_cast<unsigned long long>(size.length))) << "error " << GetLastError();
        Load();
        logging = false;
        int step = 0;
        for (const PathCase& c : steps) {
            SCOPED_TRACE(std::string(size.name) + ", " + c.name);
            std::printf("%s log, %s:\n", size.name, c.name);
            ++step;
            TakeRecords(c, step);
            const long long before = FileLength(LogPath());
            RunPath(c, step);
            ExpectAppended(before, Appended(c, step));
        }
    }
}

// On a full small file system (full_disk.sh mounts it): the failed write-out
// leaves the log's length and first line as they were; once room is made,
// the same write-out appends every held record once.
TEST_F(LargeLog, FullDiskKeepsTheLengthAndTheRecords) {
    const std::string mounted = FullDiskFolder();
    if (mounted.empty()) GTEST_SKIP() << "no small file system mounted (full_disk.sh does it as root)";
    // With no room at all, a short write-out fails only when its stream is
    // flushed at the close; with some room, a long one fails part way and
    // must be cut back.
    const PathCase cases[] = {
        {"immediate line, no room", Path::Immediate, 0, 0},
        {"switch-off, no room", Path::ActivateOff, 10, 0},
        {"unload, no room", Path::Unload, 3, 0},
        {"switch-off, 8 KiB of room", Path::ActivateOff, 400, 8192},
        {"flush, 8 KiB of room", Path::Flush, 400, 8192},
        {"unload, 8 KiB of room", Path::Unload, 400, 8192},
    };
    Unload();
    ASSERT_TRUE(SetCurrentDirectoryA(mounted.c_str())) << mounted << " error " << GetLastError();
    folder = mounted;
    filler = folder + "\\filler";
    int kept = 0, failures = 0;
    size_t found = 0, held = 0;
    for (const SizeCase& size : Sizes) {
        for (const PathCase& c : cases) {
            SCOPED_TRACE(std::string(size.name) + ", " + c.name);
            std::printf("%s log on a full disk, %s:\n", size.name, c.name);
            Unload();
            DeleteFileA(filler.c_str());
            ASSERT_TRUE(WriteSparseFile(LogPath(), FirstLine, static_cast<unsigned long long>(size.length))) << "error " << GetLastError();
            ASSERT_TRUE(FillDisk(filler, c.roomLeft)) << "error " << GetLastError();
            Load();
            logging = false;
            TakeRecords(c, 1);
            RunPath(c, 1);
            const long long after = FileLength(LogPath());
            EXPECT_EQ(size.length, after) << "the failed write-out changed the log's length";
            EXPECT_EQ(FirstLine, ReadAt(LogPath(), 0, std::char_traits<char>::length(FirstLine)));
            std::printf("  failed: %lld -> %lld bytes\n", size.length, after);
            ++failures;
            kept += after == size.length;

            ASSERT_TRUE(DeleteFileA(filler.c_str())) << "room again";
            RunPath(c, 1);
            found += ExpectAppended(size.length, Appended(c, 1));
            held += taken.size();
            Unload();
            DeleteFileA(LogPath().c_str());
        }
    }
    std::printf("full disk: logs past 2 and 4 GiB, %d of %d failed write-outs kept the length, "
                "%u of %u held records written once room was made\n",
                kept, failures, static_cast<unsigned>(found), static_cast<unsigned>(held));
}

}  // namespace
