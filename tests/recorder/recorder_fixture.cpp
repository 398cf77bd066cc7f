/*
 * Provides the shared fixture for the recorder tests. SetUp resets the headless host and sets the
 * three calculator strings that the log's Header and Trailer repeat, then moves into a scratch
 * folder named after the test and loads the module. TearDown unloads the module, removes a
 * directory left in the log's place, and returns to the previous folder. Event feeds one key event
 * with its time stamp; the free helpers format an expected log line and prepare a nearly full
 * disk.
 */
#include "recorder_fixture.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

const char* const RecorderFile = "Quillet.gau";
const char* const LogName = "Key_Events_Sent.log";
const char* const Header = "\r\n Test Twin \tQ7T2 \tN707QT \r\n";
const char* const Trailer = " Unloading Test Twin \tQ7T2 \tN707QT \r\n";

void RecorderTest::SetUp() {
    headless::ResetHost();
    headless::SetCalculatorText("(A:TITLE, string)", "Test Twin");
    headless::SetCalculatorText("(A:ATC TYPE, string)", "Q7T2");
    headless::SetCalculatorText("(A:ATC MODEL, string)", "N707QT");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A folder per test keeps one test's log out of another's.
    folder = MakeScratchFolder(std::string("quillet_") + info->name());
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    previousFolder = current;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << "error " << GetLastError();
    Load();
}

void RecorderTest::TearDown() {
    Unload();
    UnblockLog();
    SetCurrentDirectoryA(previousFolder.c_str());
}

void RecorderTest::Load() {
    ASSERT_TRUE(headless::LoadModule(BuiltFile(RecorderFile), headless::RecorderModuleEntries, &module))
        << module.error;
    gauge = headless::FindGauge(module, "keyquill");
    ASSERT_NE(nullptr, gauge);
}

void RecorderTest::Unload() {
    headless::UnloadModule(&module);
    gauge = nullptr;
}

// Sets token 1 to the time stamp before the event. The value travels as its 32-bit pattern, so -1
// arrives as 0xFFFFFFFF.
void RecorderTest::Event(uint32_t id, int32_t value, double timeStamp) {
    headless::SetToken(1, timeStamp);
    headless::ProcessKeyEvent(id, static_cast<uint32_t>(value));
}

void RecorderTest::BlockLog() {
    // A directory with the log's name makes opening the log as a file fail. UnblockLog removes it
    // only when it is a directory.
    ASSERT_TRUE(CreateDirectoryA(LogPath().c_str(), nullptr)) << "error " << GetLastError();
}

void RecorderTest::UnblockLog() {
    DWORD attributes = GetFileAttributesA(LogPath().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        RemoveDirectoryA(LogPath().c_str());
}

std::string RecordLine(double timeStamp, const std::string& name, int32_t value) {
    char line[200];
    // The time is rounded to no decimals in seven columns, so 42 becomes five spaces and 42.
    std::snprintf(line, sizeof line, "%7.0f  %s  %d \r\n", timeStamp, name.c_str(), value);
    return line;
}

std::string FullDiskFolder() {
    // Empty unless the variable is set and non-empty. The path is placed under drive Z: with
    // slashes turned into backslashes, so /mnt/full becomes Z:\mnt\full.
    const char* mounted = std::getenv("QUILLET_FULL_DISK");
    if (!mounted || !*mounted) return {};
    std::string windowsPath = std::string("Z:") + mounted;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    return windowsPath;
}

// Writes 4 KiB chunks until a write fails or comes up short, counting the partial last one. It
// then moves the end back by roomLeft bytes to free that much. Returns false if the file can't be
// created or the disk took no more than roomLeft bytes.
bool FillDisk(const std::string& path, unsigned long roomLeft) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    static char chunk[4096];
    DWORD total = 0, written = 0;
    while (WriteFile(file, chunk, sizeof chunk, &written, nullptr) && written == sizeof chunk) total += written;
    total += written;
    // With no room to give back the length stays: setting it again would
    // fail, as Wine reports a full disk even for an unchanged end.
    bool ok = total > roomLeft &&
              (roomLeft == 0 || (SetFilePointer(file, static_cast<LONG>(total - roomLeft), nullptr, FILE_BEGIN) !=
                                     INVALID_SET_FILE_POINTER &&
                                 SetEndOfFile(file)));
    CloseHandle(file);
    return ok;
}
