// The fault layer on this program's own imports: a routine it knows nothing
// about (of the C runtime, or a stdcall routine of Windows, one returning 64
// bits) counts its calls and fails by countdown and repeat with the value it
// is given; the C runtime's writing routines keep to a byte budget. The
// program calls its imports through its import table, as a module does.
#include <gtest/gtest.h>

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "import_faults.h"
#include "test_paths.h"

namespace {

HMODULE Program() { return GetModuleHandleA(nullptr); }

struct RoutineCase {
    const char* dll;
    const char* name;
    unsigned argumentBytes;
    int64_t failure;                 // what a failing call returns
    std::function<int64_t()> call;   // one call, its result
};

class ImportFaults : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeScratchFolder("import_faults");
        path = folder + "\\file.bin";
        WriteFileBytes(path, std::string(100, 'x'));
        file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        descriptor = _open(path.c_str(), 0);
        ASSERT_LE(0, descriptor);
        import_faults::Reset();
    }
    void TearDown() override {
        import_faults::Forget(Program());
        import_faults::Reset();
        if (descriptor >= 0) _close(descriptor);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    std::string folder, path;
    HANDLE file = INVALID_HANDLE_VALUE;
    int descriptor = -1;
};

TEST_F(ImportFaults, AnyRoutineFailsByCountdownAndRepeat) {
    const RoutineCase cases[] = {
        {"msvcrt.dll", "atoi", 0, -7, [] { return static_cast<int64_t>(std::atoi("42")); }},
        {"msvcrt.dll", "_lseeki64", 0, -1, [this] { return _lseeki64(descriptor, 10, SEEK_SET); }},
        {"KERNEL32.dll", "SetEndOfFile", 4, 0, [this] { return static_cast<int64_t>(SetEndOfFile(file)); }},
        {"KERNEL32.dll", "SetFilePointerEx", 20, 0,
         [this] {
             LARGE_INTEGER to, at;
             to.QuadPart = 5;
             at.QuadPart = -1;
             BOOL moved = SetFilePointerEx(file, to, &at, FILE_BEGIN);
             return moved ? at.QuadPart : static_cast<int64_t>(0);
         }},
    };
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(import_faults::Watch(Program(), c.dll, c.name, c.argumentBytes)) << "this program imports it";
        const int64_t good = c.call();
        ASSERT_NE(c.failure, good);
        for (bool repeat : {false, true}) {
            SCOPED_TRACE(repeat ? "repeat" : "once");
            import_faults::ClearFaults();
            import_faults::ResetCounts();
            import_faults::Fail(c.name, 2, repeat, c.failure);
            const int64_t expected[] = {good, good, c.failure, repeat ? c.failure : good, repeat ? c.failure : good};
            for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], c.call()) << "call " << i + 1;
            EXPECT_EQ(5, import_faults::Calls(c.name));
            EXPECT_EQ(repeat ? 3 : 1, import_faults::Strikes());
        }
        import_faults::ClearFaults();
        EXPECT_EQ(good, c.call()) << "cleared";
    }
}

// A budget of bytes, then a short write that marks the stream, as a full
// disk does; writes within the budget go through whole.
TEST_F(ImportFaults, WritesKeepToTheByteBudget) {
    ASSERT_TRUE(import_faults::Watch(Program(), "msvcrt.dll", "fwrite"));
    ASSERT_TRUE(import_faults::Watch(Program(), "msvcrt.dll", "fputc"));
    const std::string out = folder + "\\budget.txt";
    FILE* stream = std::fopen(out.c_str(), "wb");
    ASSERT_NE(nullptr, stream);
    import_faults::LimitBytes(6);
    EXPECT_EQ(1u, std::fwrite("abcd", 4, 1, stream));
    EXPECT_EQ('e', std::fputc('e', stream));
    EXPECT_EQ(0u, std::fwrite("fgh", 1, 3, stream) / 3) << "only one of three bytes fits";
    EXPECT_NE(0, std::ferror(stream));
    EXPECT_EQ(EOF, std::fputc('i', stream));
    EXPECT_LE(1, import_faults::Strikes());
    import_faults::ClearFaults();
    std::fclose(stream);
    EXPECT_EQ("abcdef", ReadFileBytes(out));
}

}  // namespace
