// soundcheck on sound folders the tests make: one defect per slot, a folder
// where everything loads, and modules that cannot be checked. The verdict
// must be the module's, the reason the one the file deserves.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_paths.h"
#include "wave_builder.h"

using namespace wave;

namespace {

struct SlotCase {
    const char* variable;
    const char* file;
    std::string bytes;       // empty: no file at all
    bool loaded;
    std::vector<std::string> reasonParts;  // each must appear in the reason
    int channels, samplesPerSecond, bitsPerSample;
    double seconds;
};

std::string Pcm(uint16_t channels, uint32_t rate, uint16_t bits, size_t bytes) {
    return PcmFile(Samples(bytes, 7), FormatFields(1, channels, rate, bits));
}

// One defect per slot, each reason once, and five good files of different
// layouts (rows 13 and 14 share a file).
std::vector<SlotCase> DefectPerSlot() {
    const std::string mono = FormatFields(1, 1, 8000, 8);
    return {
        {"Sound toggle switch", "Sound\\Q7T2_Sound\\toggle_switch.wav", "", false, {"the file is missing"}, 0, 0, 0, 0},
        {"Sound round switch", "Sound\\Q7T2_Sound\\round_switch.wav",
         Riff(Chunk("fmt ", mono) + Chunk("data", Samples(80, 1)), "AVI "), false, {"not a RIFF/WAVE file"}, 0, 0, 0, 0},
        {"Sound round switch off", "Sound\\Q7T2_Sound\\round_switch_off.wav",
         Riff(Chunk("LIST", "INFOabc") + Chunk("data", Samples(80, 2))), false, {"no \"fmt \" chunk"}, 0, 0, 0, 0},
        {"Sound knob", "Sound\\Q7T2_Sound\\knob.wav",
         Riff(Chunk("fmt ", mono.substr(0, 14)) + Chunk("data", Samples(80, 3))), false,
         {"\"fmt \" chunk is shorter than 16 bytes", "14"}, 0, 0, 0, 0},
        {"Sound button", "Sound\\Q7T2_Sound\\button.wav", PcmFile(Samples(800, 4), FormatFields(3, 1, 8000, 32)),
         false, {"format tag 3", "32-bit float", "save it as 16-bit PCM"}, 1, 8000, 32, 0.025},
        {"Sound latch", "Sound\\Q7T2_Sound\\latch.wav",
         PcmFile(Samples(800, 5), FormatFields(0xFFFE, 2, 44100, 16) + U16(22) + std::string(22, '\0')), false,
         {"format tag 65534", "extensible", "save it as 16-bit PCM"}, 2, 44100, 16, 800.0 / 176400},
        {"Sound click", "Sound\\Q7T2_Sound\\click.wav", Riff(Chunk("fmt ", mono) + Chunk("LIST", "INFO")), false,
         {"no \"data\" chunk"}, 1, 8000, 8, 0},
        {"Sound springloaded", "Sound\\Q7T2_Sound\\springloaded.wav",
         Riff(Chunk("fmt ", mono) + ChunkDeclaring("data", 4000, Samples(100, 6))), false,
         {"declares 4000 bytes", "holds 100"}, 1, 8000, 8, 0.5},
        {"Sound round button", "Sound\\Q7T2_Sound\\round_button.wav", Pcm(0, 22050, 16, 400), false,
         {"sound device refused the format", "0 channels", "no channels"}, 0, 22050, 16, 0},
        {"Sound lever", "Sound\\Q7T2_Sound\\lever.wav", PcmFile(Samples(600, 10), FormatFields(1, 2, 44100, 12)),
         false, {"sound device refused the format", "12 bits per sample"}, 2, 44100, 12, 600.0 / 176400},
        {"Sound wiper", "Sound\\Q7T2_Sound\\wiper.wav", Pcm(1, 22050, 16, 0), false,
         {"sound device refused the format", "a sound of 0 bytes"}, 1, 22050, 16, 0},
        {"Sound fire alert", "Sound\\Q7T2_Sound\\fire_warn.wav", Pcm(2, 44100, 16, 88200), true, {}, 2, 44100, 16,
         0.5},
        {"Sound primer:1", "Sound\\Q7T2_Sound\\vt9_primer.wav", Pcm(1, 22050, 8, 5512), true, {}, 1, 22050, 8,
         5512.0 / 22050},
        {"Sound primer:2", "Sound\\Q7T2_Sound\\vt9_primer.wav", Pcm(1, 22050, 8, 5512), true, {}, 1, 22050, 8,
         5512.0 / 22050},
        // The data ahead of the format, an odd-sized chunk with its pad byte between.
        {"Sound window slide", "Sound\\canopy_slide.wav",
         Riff(Chunk("data", Samples(16000, 8)) + Chunk("junk", "odd") + Chunk("fmt ", mono)), true, {}, 1, 8000, 8,
         2.0},
        // A format chunk of 18 bytes.
        {"Sound wind", "Sound\\wind3.wav",
         Riff(Chunk("fmt ", FormatFields(1, 1, 11025, 16) + U16(0)) + Chunk("data", Samples(2205, 9))), true, {}, 1,
         11025, 16, 0.1},
    };
}

class SoundcheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = MakeScratchFolder(std::string("soundcheck_") + info->name());
        simFolder = folder + "\\sim";
        CreateDirectoryA(simFolder.c_str(), nullptr);
        CreateDirectoryA((simFolder + "\\Sound").c_str(), nullptr);
        CreateDirectoryA((simFolder + "\\Sound\\Q7T2_Sound").c_str(), nullptr);
    }
    void Write(const std::vector<SlotCase>& slots) {
        for (const SlotCase& slot : slots)
            if (!slot.bytes.empty()) WriteFileBytes(simFolder + "\\" + slot.file, slot.bytes);
    }
    ChildRun Run(const std::vector<std::string>& arguments) {
        ChildRun run = RunTool("soundcheck.exe", arguments, folder, folder);
        EXPECT_TRUE(run.started) << "error " << GetLastError();
        return run;
    }
    std::string folder, simFolder;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST_F(SoundcheckTest, OneDefectPerSlotGivesEachSlotItsVerdictAndReason) {
    std::vector<SlotCase> slots = DefectPerSlot();
    Write(slots);
    ChildRun run = Run({simFolder});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(16u, lines.size()) << run.out;
    for (size_t i = 0; i < slots.size(); ++i) {
        const SlotCase& slot = slots[i];
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        EXPECT_EQ(0u, line.find(slot.variable));
        EXPECT_NE(std::string::npos, line.find(slot.file));
        EXPECT_NE(std::string::npos, line.find(slot.loaded ? " OK " : " SILENT "));
        EXPECT_EQ(std::string::npos, line.find("unexplained"));
        for (const std::string& part : slot.reasonParts) EXPECT_NE(std::string::npos, line.find(part)) << part;
        if (slot.loaded) {
            char expected[96];
            std::snprintf(expected, sizeof expected, "%d channel%s, %d Hz, %d bits, %.3f s", slot.channels,
                          slot.channels == 1 ? "" : "s", slot.samplesPerSecond, slot.bitsPerSample, slot.seconds);
            EXPECT_NE(std::string::npos, line.find(expected)) << expected;
        }
    }
}

TEST_F(SoundcheckTest, JsonCarriesTheSameVerdictsAndTheFormats) {
    std::vector<SlotCase> slots = DefectPerSlot();
    Write(slots);
    ChildRun run = Run({simFolder, "--json"});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array()) << run.out;
    ASSERT_EQ(16u, list.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const SlotCase& slot = slots[i];
        const nlohmann::json& item = list[i];
        SCOPED_TRACE(item.dump());
        EXPECT_EQ(slot.variable, item.value("variable", ""));
        EXPECT_EQ(slot.file, item.value("file", ""));
        EXPECT_EQ(slot.loaded, item.value("loaded", !slot.loaded));
        std::string reason = item.value("reason", "?");
        if (slot.loaded) EXPECT_EQ("", reason);
        for (const std::string& part : slot.reasonParts) EXPECT_NE(std::string::npos, reason.find(part)) << part;
        EXPECT_EQ(slot.channels, item.value("channels", -1));
        EXPECT_EQ(slot.samplesPerSecond, item.value("samplesPerSecond", -1));
        EXPECT_EQ(slot.bitsPerSample, item.value("bitsPerSample", -1));
        EXPECT_NEAR(slot.seconds, item.value("seconds", -1.0), 1e-9);
    }
}

TEST_F(SoundcheckTest, AFolderWhereEverySlotLoadsExitsZero) {
    std::vector<SlotCase> slots = DefectPerSlot();
    for (SlotCase& slot : slots) slot.bytes = Pcm(1, 22050, 16, 4410);
    Write(slots);
    ChildRun run = Run({simFolder});
    EXPECT_EQ(0u, run.exitCode) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(16u, lines.size()) << run.out;
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, line.find(" OK      1 channel, 22050 Hz, 16 bits, 0.100 s")) << line;
}

std::string WindowsWords(DWORD error) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    std::string words = text;
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) words.pop_back();
    return words;
}

TEST_F(SoundcheckTest, ModulesThatCannotBeCheckedExitTwoAndSayWhy) {
    struct Case {
        std::string module;
        std::vector<std::string> errorParts;
    };
    const Case cases[] = {
        {folder + "\\absent\\Varnek_Q7T2.dll", {"cannot load", WindowsWords(ERROR_MOD_NOT_FOUND), "(error 126)"}},
        // A gauge module, but not the one whose sounds the tool knows.
        {BuiltFile("Quillet.gau"), {"is not the aircraft systems module", "SimConnect"}},
    };
    Write(DefectPerSlot());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        ChildRun run = Run({simFolder, "--module", c.module});
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_EQ("", run.out);
        for (const std::string& part : c.errorParts) EXPECT_NE(std::string::npos, run.err.find(part)) << run.err;
    }
}

// Files whose "fmt " or "data" chunk lies where the module's chunk search
// does not reach: each must be explained, and one just inside loads.
TEST_F(SoundcheckTest, ChunksBeyondTheModulesSearchAreExplained) {
    const std::string fmt = Chunk("fmt ", FormatFields(1, 1, 8000, 8)), data = Chunk("data", Samples(800, 3));
    auto empties = [](int count) {
        std::string chunks;
        for (int i = 0; i < count; ++i) chunks += Chunk("JUNK", "");
        return chunks;
    };
    struct Case {
        std::string bytes;
        bool loaded;
        std::vector<std::string> reasonParts;
    };
    const Case cases[] = {
        {Riff(fmt + empties(64) + data), false, {"\"data\" chunk is chunk 66 of the file", "first 64 chunks only"}},
        {Riff(empties(64) + fmt + data), false, {"\"fmt \" chunk is chunk 65 of the file", "first 64 chunks only"}},
        {Riff(fmt + empties(62) + data), true, {}},
        {Riff(empties(62) + fmt + data), true, {}},
    };
    std::vector<SlotCase> slots = DefectPerSlot();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) slots[i].bytes = cases[i].bytes;
    Write(slots);
    ChildRun run = Run({simFolder});
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(16u, lines.size()) << run.out;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(std::string::npos, lines[i].find(cases[i].loaded ? " OK " : " SILENT "));
        EXPECT_EQ(std::string::npos, lines[i].find("unexplained"));
        for (const std::string& part : cases[i].reasonParts) EXPECT_NE(std::string::npos, lines[i].find(part)) << part;
    }
}

TEST_F(SoundcheckTest, AMissingSimFolderIsNotCheckedAndNoSlotIsReported) {
    ChildRun run = Run({folder + "\\no such folder"});
    EXPECT_EQ(2u, run.exitCode);
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos, run.err.find("cannot use the folder")) << run.err;
}

}  // namespace
