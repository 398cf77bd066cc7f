/*
 * Implements the SoundPanel fixture: each test gets its own current scratch folder holding sixteen
 * generated sound files. LoadPanel loads the module and hooks its file calls, Pass and PassWith
 * drive it, and ShutDown checks the end-of-life report. ClosePanel and TearDown shut down only if
 * the test has not already done so.
 */
#include "sound_fixture.h"

#include "aircraft.h"
#include "end_of_life.h"
#include "test_paths.h"
#include "wave_builder.h"

using namespace headless;
using namespace fakes;

// Each file lasts a whole number of milliseconds, 100 ms and more, and
// holds bytes of its own.
std::string SamplesOfRow(int row) {
    // Row 14 reuses row 13's samples, so both primers hold 230 ms.
    if (row == Primer2) row = Primer1;
    // Example: row 10 gives 8 * (100 + 10 * 10) = 1600 bytes, which is 200 ms.
    return wave::Samples(static_cast<size_t>(BytesPerMillisecond * (100 + 10 * row)), static_cast<uint8_t>(row));
}

void SoundPanel::SetUp() {
    ResetHost();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = std::string(info->test_suite_name()) + "-" + info->name();
    // Letters and digits stay; every other character becomes '-', so the tag serves as a folder
    // name.
    for (char& c : tag)
        if (!isalnum(static_cast<unsigned char>(c))) c = '-';
    folder = MakeScratchFolder(tag);
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // Kept so that TearDown can return to this folder.
    previousFolder = current;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
    // Row r writes the file named at index r - 1 of the slot table.
    for (int row = 1; row <= 16; ++row) WriteSoundFile(SoundSlotFiles[row - 1].file, wave::PcmFile(SamplesOfRow(row)));
}

void SoundPanel::WriteSoundFile(const std::string& wavePath, const std::string& bytes) {
    WriteFileBytes(folder + "\\" + wavePath, bytes);
}

void SoundPanel::RemoveSoundFile(const std::string& wavePath) {
    ASSERT_TRUE(DeleteFileA((folder + "\\" + wavePath).c_str())) << "error " << GetLastError();
}

void SoundPanel::LoadPanel() {
    ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
    ASSERT_TRUE(DSoundFakeLoaded());
    ASSERT_TRUE(HookMmio(module.handle));
    SetMatchingAircraft();
    main = CreateGauge(module, "Main");
    ASSERT_NE(nullptr, main);
}

void SoundPanel::Pass() { SendServiceMessage(main, ServicePreUpdate); }

void SoundPanel::PassWith(const std::string& varName, double value) {
    SetNamedVar(varName, value);
    Pass();
}

void SoundPanel::ShutDown() {
    SendServiceMessage(main, ServiceDestroy);
    shutDown = true;
    EndOfLife end = CheckEndOfLife();
    for (const std::string& leak : end.leaks) ADD_FAILURE() << "left behind: " << leak;
    for (const std::string& fault : end.faults) ADD_FAILURE() << fault;
    EXPECT_EQ(0, DSoundLiveBuffers());
}

void SoundPanel::ClosePanel() {
    // A panel that was never loaded has nothing to close.
    if (!module.handle) return;
    if (main && !shutDown) ShutDown();
    UnloadModule(&module);
    ResetHost();
    main = nullptr;
    shutDown = false;
}

void SoundPanel::TearDown() {
    if (module.handle) {
        if (main && !shutDown) ShutDown();
        UnloadModule(&module);
    }
    SetCurrentDirectoryA(previousFolder.c_str());
}

std::vector<int> CreatedBuffers() {
    std::vector<int> numbers;
    // A call that created nothing leaves created at zero and is skipped.
    for (const FakeDSoundCall& call : DSoundCalls("CreateSoundBuffer"))
        if (call.created) numbers.push_back(call.created);
    return numbers;
}
