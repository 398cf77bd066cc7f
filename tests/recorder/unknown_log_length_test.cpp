// A log whose length cannot be told just after its open (the C runtime's
// 64-bit seek fails): a failed write to it could not be taken back, so the
// write-out is not begun. The log stays as the open left it, the held records
// stay held, and the next write-out writes each of them once.
#include <windows.h>

#include <cerrno>
#include <string>

#include "import_patch.h"
#include "key_event_names.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

bool SeekFails;
int FailedSeeks;
void* RealLseeki64;

__int64 __cdecl FailingLseeki64(int descriptor, __int64 offset, int origin) {
    if (SeekFails) {
        ++FailedSeeks;
        errno = EINVAL;
        return -1;
    }
    return reinterpret_cast<__int64(__cdecl*)(int, __int64, int)>(RealLseeki64)(descriptor, offset, origin);
}

enum class Path { Immediate, ActivateOff, Flush, Unload, Reset };

struct PathCase {
    const char* name;
    Path path;
    int records;
};

const char* const OldLog = "earlier line\r\n";

class UnknownLogLength : public RecorderTest {
protected:
    void TearDown() override {
        SeekFails = false;
        RecorderTest::TearDown();
    }
};

TEST_F(UnknownLogLength, WriteOutIsNotBegunAndTheRecordsStayHeld) {
    const PathCase cases[] = {
        {"immediate line", Path::Immediate, 0},
        {"switch-off", Path::ActivateOff, 3},
        {"flush", Path::Flush, 400},
        {"unload", Path::Unload, 3},
        {"reset", Path::Reset, 3},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeekFails = false;
        Unload();
        WriteFileBytes(LogPath(), OldLog);
        Load();
        RealLseeki64 = PatchImport(module.handle, "msvcrt.dll", "_lseeki64", reinterpret_cast<void*>(&FailingLseeki64));
        ASSERT_NE(nullptr, RealLseeki64) << "the module tells the log's length with msvcrt's _lseeki64";

        std::string records;
        if (c.records > 0) ClickLamp();
        for (int i = 0; i < c.records; ++i) {
            uint32_t id = 0x10200 + static_cast<uint32_t>(i % 300);
            Event(id, i, 500 + i);
            records += RecordLine(500 + i, KeyEventNameTable[id - KeyEventFirstId], i);
        }
        auto run = [&] {
            switch (c.path) {
            case Path::Immediate: Event(0x1052D, 7, 42); break;
            case Path::ActivateOff: ClickLamp(); break;
            case Path::Flush: Message(ServicePreUpdate); break;
            case Path::Unload: Message(ServiceDisconnect); break;
            case Path::Reset: ClickReset(); break;
            }
        };

        FailedSeeks = 0;
        SeekFails = true;
        run();
        SeekFails = false;
        EXPECT_LE(1, FailedSeeks) << "the length was not asked for";
        // A reset's open has emptied the log already, as it was asked to.
        const std::string before = c.path == Path::Reset ? "" : OldLog;
        EXPECT_EQ(before, Log());

        if (c.path == Path::ActivateOff) ClickLamp();  // on again, nothing taken
        run();
        std::string expected = before;
        switch (c.path) {
        case Path::Immediate: expected += "\r\n      42  0x1052D  7"; break;
        case Path::ActivateOff:
        case Path::Flush: expected += Header + records; break;
        case Path::Unload: expected += Header + records + Trailer; break;
        case Path::Reset: expected = Header + records; break;
        }
        EXPECT_EQ(expected, Log()) << "the held records go out once";
    }
}

}  // namespace
