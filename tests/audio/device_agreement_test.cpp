// soundcheck's verdicts against the module's own outcome with Wine's real
// DirectSound (behind a private sound server, pulse_session.sh), on the
// files where the device's limits decide: data chunks of 2 GB, just over
// and at the largest buffer, a file beyond 2 GiB, plain PCM of 6 and 8
// channels and of 24 and 32 bits, and a few that no device takes. The module
// plays each slot in a loop; a slot whose sound loaded keeps its request,
// and one without a sound falls back to 0. soundcheck, which runs the module
// against its own stand-in device, must say the same of every slot.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <string>
#include <vector>

#include "aircraft.h"
#include "child_process.h"
#include "headless_host.h"
#include "panel_services.h"
#include "sound_slot_files.h"
#include "test_paths.h"
#include "wave_builder.h"

using namespace headless;
using namespace wave;

namespace {

struct SlotFile {
    std::string format;             // the 16 bytes of "fmt "
    uint32_t declared;              // data bytes the chunk declares
    unsigned long long fileBytes;   // the file's size, the rest sparse; 0: as declared
};

std::string Format(uint16_t tag, uint16_t channels, uint16_t bits) { return FormatFields(tag, channels, 22050, bits); }

// In slot order; rows 13 and 14 share their file.
const SlotFile Files[16] = {
    {Format(1, 1, 16), 0x7FFF0000u, 44ull + 0x7FFF0000u},  // a 2 GB data chunk
    {Format(1, 1, 16), 300u << 20, 44ull + (300u << 20)},
    {Format(1, 1, 8), 0x0FFFFFFFu, 44ull + 0x0FFFFFFFu},    // the largest buffer
    {Format(1, 1, 16), 0x10000000u, 44ull + 0x10000000u},   // one byte more
    {Format(1, 1, 16), 4410, 3ull << 30},                   // a file beyond 2 GiB
    {Format(1, 6, 16), 26460, 0},
    {Format(1, 2, 24), 26460, 0},
    {Format(1, 1, 16), 0x7FFF0000u, 44 + 64},                // 2 GB declared in a small file
    {Format(1, 1, 32), 17640, 0},
    {Format(1, 8, 8), 35280, 0},
    {Format(3, 1, 32), 17640, 0},                           // floating point
    {Format(1, 1, 12), 8820, 0},
    {Format(1, 1, 16), 255u << 20, 44ull + (255u << 20)},
    {Format(1, 1, 16), 255u << 20, 44ull + (255u << 20)},
    {Format(1, 2, 16), 4411, 0},                            // not whole blocks
    {Format(1, 1, 16), 3, 0},                               // below the smallest buffer
};

// Which slots the module got a sound for, with Wine's own DirectSound.
std::vector<bool> ModuleOutcome(const std::string& sim) {
    std::vector<bool> loaded;
    ResetHost();
    HWND window = CreateHostWindow();
    Module module;
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(sim.c_str());
    if (LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) {
        SetMatchingAircraft();
        for (const SoundSlotFile& slot : SoundSlotFiles) SetNamedVar(slot.variable, 0);
        GaugeRecord* main = CreateGauge(module, "Main");
        SendServiceMessage(main, ServicePreUpdate);  // the start-up loads every slot
        if (CountCalls(EntryFindNamedVar, SoundSlotFiles[0].variable) > 0) {
            for (const SoundSlotFile& slot : SoundSlotFiles) SetNamedVar(slot.variable, 2);
            SendServiceMessage(main, ServicePreUpdate);  // every slot asked to loop
            Sleep(100);
            SendServiceMessage(main, ServicePreUpdate);  // a slot without a sound falls back to 0
            for (const SoundSlotFile& slot : SoundSlotFiles) loaded.push_back(NamedVar(slot.variable) == 2);
        }
        SendServiceMessage(main, ServiceDestroy);
        UnloadModule(&module);
    }
    SetCurrentDirectoryA(previous);
    if (window) DestroyHostWindow(window);
    return loaded;
}

TEST(DeviceAgreement, SoundcheckSaysWhatTheModuleDoesWithWinesDirectSound) {
    const std::string folder = MakeScratchFolder("device_agreement");
    const std::string sim = folder + "\\sim";
    CreateDirectoryA(sim.c_str(), nullptr);
    CreateDirectoryA((sim + "\\Sound").c_str(), nullptr);
    CreateDirectoryA((sim + "\\Sound\\Q7T2_Sound").c_str(), nullptr);
    for (size_t i = 0; i < 16; ++i) {
        const SlotFile& file = Files[i];
        const std::string head = Riff(Chunk("fmt ", file.format) + ChunkDeclaring("data", file.declared, ""));
        const std::string path = sim + "\\" + SoundSlotFiles[i].file;
        EXPECT_TRUE(WriteSparseFile(path, head, file.fileBytes ? file.fileBytes : head.size() + file.declared)) << path;
    }

    std::vector<bool> module = ModuleOutcome(sim);
    ASSERT_EQ(16u, module.size()) << "the module did not start its sounds: no DirectSound device?";
    ChildRun run = RunTool("soundcheck.exe", {sim, "--json"}, folder, folder);
    ASSERT_TRUE(run.started);
    const nlohmann::json slots = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(slots.is_array()) << run.out << run.err;
    ASSERT_EQ(16u, slots.size());
    int loaded = 0;
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(slots[i].dump());
        loaded += module[i];
        EXPECT_EQ(module[i], slots[i].value("loaded", !module[i])) << "the module with Wine's DirectSound "
                                                                    << (module[i] ? "loaded it" : "has no sound");
        EXPECT_EQ(std::string::npos, slots[i].value("reason", "").find("unexplained"));
    }
    // Both kinds are there, or the comparison proves little.
    EXPECT_LT(3, loaded);
    EXPECT_GT(13, loaded);
    DeleteFileA((sim + "\\" + SoundSlotFiles[4].file).c_str());
}

}  // namespace
