// soundcheck on sound folders the tests make: one defect per slot, a folder
// where everything loads, and modules that cannot be checked. The verdict
// must be the module's, the reason the one the file deserves.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_paths.h"
#include "wave_builder.h"

using namespace wave;

namespace {

// One sound slot as the module's table lists it, with the file the tests write for it and what the
// tool must report. Silent slots still carry the format the tool read from the file. For example,
// button's 800 bytes of 32-bit mono at 8000 Hz give 800 / (8000 × 4) = 0.025 s.
struct SlotCase {
    const char* variable;
    const char* file;
    // Write skips a slot whose bytes are empty, so that slot's path never exists under the sim
    // folder.
    std::string bytes;       // empty: no file at all
    bool loaded;
    // Each part is matched as a substring anywhere in the line or JSON reason, not as the whole
    // reason.
    std::vector<std::string> reasonParts;  // each must appear in the reason
    // These are zeros where the file gives no readable format, such as a missing file or a file
    // without a usable "fmt " chunk.
    int channels, samplesPerSecond, bitsPerSample;
    double seconds;
};

// Builds a plain PCM file (format tag 1) holding `bytes` bytes of sample data. For example, Pcm(2,
// 44100, 16, 88200) lasts 88200 / (44100 × 2 × 2) = 0.5 s.
std::string Pcm(uint16_t channels, uint32_t rate, uint16_t bits, size_t bytes) {
    return PcmFile(Samples(bytes, 7), FormatFields(1, channels, rate, bits));
}

// One defect per slot, each reason once, and five good files of different
// layouts (rows 13 and 14 share a file).
std::vector<SlotCase> DefectPerSlot() {
    // Mono 8-bit at 8000 Hz is one byte per sample, so 16000 data bytes last 2.0 s. Knob's row
    // cuts these fields to 14 bytes with substr.
    const std::string mono = FormatFields(1, 1, 8000, 8);
    // Order matters: the tool prints slots in this order, and the tests index rows by position (0
    // is toggle switch, 12 and 13 the primers, 14 window slide, 15 wind). Five rows have loaded
    // true, which gives "5 of 16". Every file but the last two lies in Sound\Q7T2_Sound.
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

// Resolves a relative path against this process's current folder. It returns wide text so names in
// any script survive.
std::wstring FullPathOf(const std::string& path) {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(Wide(path).c_str(), MAX_PATH, full, nullptr);
    return full;
}

// Each test gets its own scratch folder named after the test, holding sim\Sound\Q7T2_Sound. Write
// can then drop files into either sound folder without creating folders.
class SoundcheckTest : public ::testing::Test {
protected:
    // The folder name comes from the running test's name, so two tests never share files.
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = MakeScratchFolder(std::string("soundcheck_") + info->name());
        simFolder = folder + "\\sim";
        // Results are not checked. A failure here shows up later as missing files in the report.
        CreateDirectoryA(simFolder.c_str(), nullptr);
        CreateDirectoryA((simFolder + "\\Sound").c_str(), nullptr);
        CreateDirectoryA((simFolder + "\\Sound\\Q7T2_Sound").c_str(), nullptr);
    }
    // Slot paths are relative to the sim folder.
    void Write(const std::vector<SlotCase>& slots) {
        for (const SlotCase& slot : slots)
            if (!slot.bytes.empty()) WriteFileBytes(simFolder + "\\" + slot.file, slot.bytes);
    }
    // The tool runs in the scratch folder; FoldersInAnyScript passes the sim folder in the same
    // position to run the tool inside it.
    ChildRun Run(const std::vector<std::string>& arguments) {
        ChildRun run = RunTool("soundcheck.exe", arguments, folder, folder);
        // This is EXPECT rather than ASSERT, so the run is still returned and the caller's own
        // checks report what came back.
        EXPECT_TRUE(run.started) << "error " << GetLastError();
        return run;
    }
    std::string folder, simFolder;
};

// Splits on newlines and drops a trailing carriage return, so CRLF output compares equal to plain
// strings. Blank lines are dropped, so the last element is the last non-empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The sixteen slot lines of a report, and its closing summary line.
struct TextReport {
    std::vector<std::string> slots;
    std::string summary;
};

// The last non-empty line is taken as the summary. Empty output leaves both parts empty, and the
// callers' size assertions fail instead of indexing past the end.
TextReport SlotLines(const std::string& out) {
    TextReport report;
    report.slots = Lines(out);
    if (!report.slots.empty()) {
        report.summary = report.slots.back();
        report.slots.pop_back();
    }
    return report;
}

// With the real module, each defect must be explained and none may be marked "unexplained". Exit
// status 1 means at least one slot is silent.
TEST_F(SoundcheckTest, OneDefectPerSlotGivesEachSlotItsVerdictAndReason) {
    std::vector<SlotCase> slots = DefectPerSlot();
    Write(slots);
    ChildRun run = Run({simFolder});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    TextReport report = SlotLines(run.out);
    const std::vector<std::string>& lines = report.slots;
    // This is an ASSERT because the loop below indexes lines by slot number.
    ASSERT_EQ(16u, lines.size()) << run.out;
    EXPECT_EQ("5 of 16 slots will sound", report.summary);
    for (size_t i = 0; i < slots.size(); ++i) {
        const SlotCase& slot = slots[i];
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        // Position 0 means the line starts with the slot's variable name.
        EXPECT_EQ(0u, line.find(slot.variable));
        EXPECT_NE(std::string::npos, line.find(slot.file));
        // The spaces around the verdict keep "OK" inside some reason text from matching.
        EXPECT_NE(std::string::npos, line.find(slot.loaded ? " OK " : " SILENT "));
        // A disagreement between the module and the tool's reading would say "unexplained". These
        // files must all be explained.
        EXPECT_EQ(std::string::npos, line.find("unexplained"));
        for (const std::string& part : slot.reasonParts) EXPECT_NE(std::string::npos, line.find(part)) << part;
        // Only loaded slots print their format. For example, wind prints "1 channel, 11025 Hz, 16
        // bits, 0.100 s", with no plural for one channel and three decimals.
        if (slot.loaded) {
            char expected[96];
            std::snprintf(expected, sizeof expected, "%d channel%s, %d Hz, %d bits, %.3f s", slot.channels,
                          slot.channels == 1 ? "" : "s", slot.samplesPerSecond, slot.bitsPerSample, slot.seconds);
            EXPECT_NE(std::string::npos, line.find(expected)) << expected;
        }
    }
}

// The same folder as the text test, read through the JSON output.
TEST_F(SoundcheckTest, JsonCarriesTheSameVerdictsAndTheFormats) {
    std::vector<SlotCase> slots = DefectPerSlot();
    Write(slots);
    ChildRun run = Run({simFolder, "--json"});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    // The array of the first version, which scripts read; the summary goes
    // to the error output.
    const nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    // parse is called without exceptions, so bad text yields a discarded value rather than a
    // throw. This check then fails and shows the raw output.
    ASSERT_TRUE(list.is_array()) << run.out;
    // In JSON mode the summary goes only to the error output, so the standard output stays a bare
    // array.
    EXPECT_EQ(std::vector<std::string>({"5 of 16 slots will sound"}), Lines(run.err));
    ASSERT_EQ(16u, list.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const SlotCase& slot = slots[i];
        const nlohmann::json& item = list[i];
        SCOPED_TRACE(item.dump());
        EXPECT_EQ(slot.variable, item.value("variable", ""));
        EXPECT_EQ(slot.file, item.value("file", ""));
        // The default is the opposite of the expected value, so a missing key fails instead of
        // passing by accident.
        EXPECT_EQ(slot.loaded, item.value("loaded", !slot.loaded));
        EXPECT_EQ(slot.loaded ? "OK" : "SILENT", item.value("verdict", ""));
        // The "?" default means the key must be present and empty. None of these files earns a
        // warning.
        EXPECT_EQ("", item.value("warning", "?"));
        std::string reason = item.value("reason", "?");
        // Loaded slots must carry an empty reason, not a missing one.
        if (slot.loaded) EXPECT_EQ("", reason);
        for (const std::string& part : slot.reasonParts) EXPECT_NE(std::string::npos, reason.find(part)) << part;
        // The defaults of -1 make a missing key fail. Silent slots still report the format they
        // were read with.
        EXPECT_EQ(slot.channels, item.value("channels", -1));
        EXPECT_EQ(slot.samplesPerSecond, item.value("samplesPerSecond", -1));
        EXPECT_EQ(slot.bitsPerSample, item.value("bitsPerSample", -1));
        // A tolerance is used because seconds come from divisions such as 800 / 176400.
        EXPECT_NEAR(slot.seconds, item.value("seconds", -1.0), 1e-9);
    }
}

// Every slot gets the same good file: 4410 bytes of 16-bit mono at 22050 Hz, which is 4410 / 44100
// = 0.1 s.
TEST_F(SoundcheckTest, AFolderWhereEverySlotLoadsExitsZero) {
    std::vector<SlotCase> slots = DefectPerSlot();
    for (SlotCase& slot : slots) slot.bytes = Pcm(1, 22050, 16, 4410);
    Write(slots);
    ChildRun run = Run({simFolder});
    // Exit status 0 only when all sixteen slots sound.
    EXPECT_EQ(0u, run.exitCode) << run.err;
    TextReport report = SlotLines(run.out);
    ASSERT_EQ(16u, report.slots.size()) << run.out;
    for (const std::string& line : report.slots)
        EXPECT_NE(std::string::npos, line.find(" OK      1 channel, 22050 Hz, 16 bits, 0.100 s")) << line;
    EXPECT_EQ("16 of 16 slots will sound", report.summary);
}

// Gets the system's message for an error code in the default language. It then trims the trailing
// newline, spaces and full stop, so the text can be found where the tool embeds it before " (error
// N)".
std::string WindowsWords(DWORD error) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    std::string words = text;
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words;
}

// Failing to check a module gives exit status 2, nothing on the standard output, and a reason on
// the error output.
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
    // Writing the slot files means the module is the only thing that can stop the run.
    Write(DefectPerSlot());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        ChildRun run = Run({simFolder, "--module", c.module});
        // Status 2 marks "could not check", apart from the 1 of silent slots.
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_EQ("", run.out);
        for (const std::string& part : c.errorParts) EXPECT_NE(std::string::npos, run.err.find(part)) << run.err;
    }
}

// Files whose "fmt " or "data" chunk lies where the module's chunk search
// does not reach: each must be explained, and one just inside loads.
TEST_F(SoundcheckTest, ChunksBeyondTheModulesSearchAreExplained) {
    // A plain mono 8-bit format chunk and 800 bytes of data.
    const std::string fmt = Chunk("fmt ", FormatFields(1, 1, 8000, 8)), data = Chunk("data", Samples(800, 3));
    // Each empty JUNK chunk is only a header, so it moves later chunks one place further without
    // adding data.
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
    // Counting from 1, fmt plus 64 empties puts data at chunk 66, beyond the 64 searched. With 62
    // empties, the last chunk named lands at 64, just inside, and loads.
    const Case cases[] = {
        {Riff(fmt + empties(64) + data), false, {"\"data\" chunk is chunk 66 of the file", "first 64 chunks only"}},
        {Riff(empties(64) + fmt + data), false, {"\"fmt \" chunk is chunk 65 of the file", "first 64 chunks only"}},
        {Riff(fmt + empties(62) + data), true, {}},
        {Riff(empties(62) + fmt + data), true, {}},
    };
    std::vector<SlotCase> slots = DefectPerSlot();
    // Only the first four slots are replaced, and only their lines are checked. The other slots
    // keep their defects, so the exit status is not examined.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) slots[i].bytes = cases[i].bytes;
    Write(slots);
    ChildRun run = Run({simFolder});
    std::vector<std::string> lines = SlotLines(run.out).slots;
    ASSERT_EQ(16u, lines.size()) << run.out;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(std::string::npos, lines[i].find(cases[i].loaded ? " OK " : " SILENT "));
        // Even a file the module cannot read must be explained rather than unexplained.
        EXPECT_EQ(std::string::npos, lines[i].find("unexplained"));
        for (const std::string& part : cases[i].reasonParts) EXPECT_NE(std::string::npos, lines[i].find(part)) << part;
    }
}

// A sim folder that does not exist stops the run before any slot is read.
TEST_F(SoundcheckTest, AMissingSimFolderIsNotCheckedAndNoSlotIsReported) {
    ChildRun run = Run({folder + "\\no such folder"});
    EXPECT_EQ(2u, run.exitCode);
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos, run.err.find("cannot use the folder")) << run.err;
}

// Entries in place of a sound file that cannot be read: each gets the
// system's reason, never "the file is missing".
TEST_F(SoundcheckTest, EntriesThatCannotBeReadGetTheirOwnReason) {
    // Every slot starts good; the first three are then spoiled in different ways.
    std::vector<SlotCase> slots = DefectPerSlot();
    for (SlotCase& slot : slots) slot.bytes = Pcm(1, 22050, 16, 4410);
    // Clearing the bytes makes Write skip these slots: slot 0 becomes a folder below, and slot 1
    // stays missing.
    slots[0].bytes.clear();
    slots[1].bytes.clear();
    Write(slots);
    // A folder takes the place of toggle_switch.wav.
    CreateDirectoryA((simFolder + "\\" + slots[0].file).c_str(), nullptr);
    // Held open without sharing, as an editor or a copy in progress may.
    HANDLE held = CreateFileA((simFolder + "\\" + slots[2].file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A share mode of 0 makes the tool's own open fail with ERROR_SHARING_VIOLATION, which is
    // error 32.
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ChildRun run = Run({simFolder});
    // The handle is closed only after the child has run, so the file was locked for the whole
    // check.
    CloseHandle(held);
    EXPECT_EQ(1u, run.exitCode) << run.err;
    TextReport report = SlotLines(run.out);
    ASSERT_EQ(16u, report.slots.size()) << run.out;
    const struct {
        size_t slot;
        std::string reason;
    } cases[] = {
        {0, "SILENT  it is a folder, not a file"},
        {1, "SILENT  the file is missing"},
        {2, "SILENT  it cannot be opened: " + WindowsWords(ERROR_SHARING_VIOLATION) + " (error 32)"},
    };
    for (const auto& c : cases) EXPECT_NE(std::string::npos, report.slots[c.slot].find(c.reason)) << report.slots[c.slot];
    // Three silent slots leave 13.
    EXPECT_EQ("13 of 16 slots will sound", report.summary);
}

// A missing file names the file most likely meant: a near name in its own
// folder, or the file in the other sound folder; nothing near, no advice.
TEST_F(SoundcheckTest, AMissingFileNamesTheNearestFileThatIsThere) {
    // Each case removes one slot's file and writes a near-miss file instead.
    const std::string good = Pcm(1, 22050, 16, 4410);
    struct Case {
        size_t slot;
        std::string present;  // relative to the sim folder; empty: nothing
        std::string advice;   // after "the file is missing"; empty: none
        std::string nearest;
    };
    // The near misses are a hyphen for an underscore, a different case with a .WAVE ending, a
    // doubled extension, the right name in the other sound folder, and a near name in the other
    // folder.
    const Case cases[] = {
        {0, "Sound\\Q7T2_Sound\\toggle-switch.wav", "; Sound\\Q7T2_Sound\\toggle-switch.wav is there: rename it to toggle_switch.wav",
         "Sound\\Q7T2_Sound\\toggle-switch.wav"},
        {1, "Sound\\Q7T2_Sound\\ROUND_SWITCH.WAVE", "; Sound\\Q7T2_Sound\\ROUND_SWITCH.WAVE is there: rename it to round_switch.wav",
         "Sound\\Q7T2_Sound\\ROUND_SWITCH.WAVE"},
        {3, "Sound\\Q7T2_Sound\\knob.wav.wav", "; Sound\\Q7T2_Sound\\knob.wav.wav is there: rename it to knob.wav",
         "Sound\\Q7T2_Sound\\knob.wav.wav"},
        {4, "Sound\\button.wav",
         "; Sound\\button.wav is there, in the other sound folder: move it to Sound\\Q7T2_Sound\\button.wav",
         "Sound\\button.wav"},
        {14, "Sound\\Q7T2_Sound\\canopy-slide.wav",
         "; Sound\\Q7T2_Sound\\canopy-slide.wav is there, in the other sound folder: move and rename it to "
         "Sound\\canopy_slide.wav",
         "Sound\\Q7T2_Sound\\canopy-slide.wav"},
        {15, "Sound\\Q7T2_Sound\\wind3.wav",
         "; Sound\\Q7T2_Sound\\wind3.wav is there, in the other sound folder: move it to Sound\\wind3.wav",
         "Sound\\Q7T2_Sound\\wind3.wav"},
        // Too far from any name asked for.
        {5, "Sound\\Q7T2_Sound\\zebra.wav", "", ""},
    };
    std::vector<SlotCase> slots = DefectPerSlot();
    for (SlotCase& slot : slots) slot.bytes = good;
    // Cleared slots stay missing, and each case's near-miss file is written after Write.
    for (const Case& c : cases) slots[c.slot].bytes.clear();
    // Both primer rows name vt9_primer.wav, so both must be cleared or Write would still create
    // it. Slot 12's line must then end in the 28-character " SILENT  the file is missing" with no
    // advice.
    slots[12].bytes.clear();  // the primers' file, wanted by rows 13 and 14
    slots[13].bytes.clear();
    Write(slots);
    // The near-miss file sits at a different path from the slot's own file.
    for (const Case& c : cases) WriteFileBytes(simFolder + "\\" + c.present, good);
    // The text run and the JSON run see the same folder.
    ChildRun text = Run({simFolder}), json = Run({simFolder, "--json"});
    TextReport report = SlotLines(text.out);
    ASSERT_EQ(16u, report.slots.size()) << text.out;
    nlohmann::json list = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(list.is_array()) << json.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        const std::string& line = report.slots[c.slot];
        // The match sits at the line's length minus the needle's length, so the advice is the last
        // thing on the line.
        EXPECT_EQ(line.size() - (" SILENT  the file is missing" + c.advice).size(),
                  line.find(" SILENT  the file is missing" + c.advice))
            << line;
        // The "?" default means the JSON key must exist; for zebra it must be empty.
        EXPECT_EQ(c.nearest, list[c.slot].value("nearest", "?"));
    }
    // The primers' file: nothing near it.
    EXPECT_EQ(report.slots[12].size() - 28, report.slots[12].find(" SILENT  the file is missing")) << report.slots[12];
}

// The subfolder under a name near its own: each of its slots says so.
TEST_F(SoundcheckTest, AMisnamedSoundSubfolderIsNamed) {
    // Renaming the subfolder leaves files only in Sound itself.
    std::vector<SlotCase> slots = DefectPerSlot();
    for (SlotCase& slot : slots) slot.bytes = Pcm(1, 22050, 16, 4410);
    Write(slots);
    // Q7T2_Sound becomes "Q7T2 Sound" with its files inside.
    ASSERT_TRUE(MoveFileA((simFolder + "\\Sound\\Q7T2_Sound").c_str(), (simFolder + "\\Sound\\Q7T2 Sound").c_str()));
    ChildRun run = Run({simFolder});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    TextReport report = SlotLines(run.out);
    ASSERT_EQ(16u, report.slots.size()) << run.out;
    // Rows 0 to 13 live in the renamed subfolder. Rows 14 and 15 sit directly in Sound and still
    // load, which gives 2 of 16.
    for (size_t i = 0; i < 14; ++i)
        EXPECT_NE(std::string::npos,
                  report.slots[i].find("SILENT  the folder Sound\\Q7T2_Sound is missing; Sound\\Q7T2 Sound is there: "
                                       "rename it to Q7T2_Sound"))
            << report.slots[i];
    EXPECT_EQ("2 of 16 slots will sound", report.summary);
}

// Without a usable Sound folder there is one line that names its path, not
// sixteen, and the exit status is that of silent slots.
TEST_F(SoundcheckTest, NoSoundFolderIsOneLine) {
    // The expected line names the full path, so it is built from the resolved path, not from the
    // relative one.
    const std::string sound = Utf8(FullPathOf(simFolder)) + "\\Sound";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string line;
    };
    // There is no Sound entry at all, a near-named folder beside it, or a file by that name.
    const Case cases[] = {
        {"none", [] {}, "No Sound folder: " + sound + " does not exist, and the module looks for all 16 sounds in it"},
        {"a near name",
         [&] { CreateDirectoryA((simFolder + "\\Sounds").c_str(), nullptr); },
         "No Sound folder: " + sound +
             " does not exist, and the module looks for all 16 sounds in it; Sounds is there: rename it to Sound"},
        {"a file", [&] { WriteFileBytes(simFolder + "\\Sound", "not a folder"); },
         "No Sound folder: " + sound + " is a file, not a folder, and the module looks for all 16 sounds in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from no Sound entry. RemoveDirectory removes only empty folders, so
        // the subfolder goes before Sound. Calls for entries that are not there just fail.
        RemoveDirectoryA((simFolder + "\\Sounds").c_str());
        RemoveDirectoryA((simFolder + "\\Sound\\Q7T2_Sound").c_str());
        RemoveDirectoryA((simFolder + "\\Sound").c_str());
        // Removes the file left by the "a file" case.
        DeleteFileA((simFolder + "\\Sound").c_str());
        c.arrange();
        ChildRun run = Run({simFolder});
        EXPECT_EQ(1u, run.exitCode) << run.err;
        // Exactly one explanatory line and the summary, not sixteen slot lines.
        EXPECT_EQ(std::vector<std::string>({c.line, "0 of 16 slots will sound"}), Lines(run.out));
        ChildRun json = Run({simFolder, "--json"});
        nlohmann::json list = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_TRUE(list.is_array()) << json.out;
        // The JSON output still lists all sixteen slots, each silent.
        ASSERT_EQ(16u, list.size());
        for (const nlohmann::json& slot : list) {
            EXPECT_FALSE(slot.value("loaded", true));
            // Each slot's reason is the text line with its "No Sound folder: " prefix replaced by
            // a lowercase "no Sound folder: ".
            EXPECT_EQ("no Sound folder: " + c.line.substr(std::string("No Sound folder: ").size()),
                      slot.value("reason", ""));
        }
        // In JSON mode the explanatory line goes to the error output along with the summary.
        EXPECT_EQ(std::vector<std::string>({c.line, "0 of 16 slots will sound"}), Lines(json.err));
    }
}

// Plain PCM beyond 8 or 16 bits or 1 or 2 channels loads here, so it counts
// as sounding, but it is flagged: an older system may refuse it.
TEST_F(SoundcheckTest, PlainPcmBeyondItsDefinitionWarnsAndStillCounts) {
    // Each case places one file in one slot; the others stay good.
    struct Case {
        size_t slot;
        std::string bytes;
        std::string warning;  // empty: plain OK
    };
    // At 0.1 s each: 26460 / (44100 × 2 × 3), 26460 / (22050 × 6 × 2), 35280 / (22050 × 4 × 4) and
    // 4410 / (22050 × 2 × 1). The float file lasts 3528 / (22050 × 4) = 0.04 s.
    const Case cases[] = {
        {0, Pcm(2, 44100, 24, 26460), "plain PCM with 24 bits: "},
        {1, Pcm(6, 22050, 16, 26460), "plain PCM with 6 channels: "},
        {2, Pcm(4, 22050, 32, 35280), "plain PCM with 32 bits and 4 channels: "},
        {3, Pcm(2, 22050, 8, 4410), ""},
        {4, PcmFile(Samples(3528, 1), FormatFields(3, 1, 22050, 32)), "not PCM"},  // a float file is refused outright
    };
    std::vector<SlotCase> slots = DefectPerSlot();
    for (SlotCase& slot : slots) slot.bytes = Pcm(1, 22050, 16, 4410);
    for (const Case& c : cases) slots[c.slot].bytes = c.bytes;
    Write(slots);
    ChildRun run = Run({simFolder});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    TextReport report = SlotLines(run.out);
    ASSERT_EQ(16u, report.slots.size()) << run.out;
    // The float file is the only silent slot, and three slots sound with a warning.
    EXPECT_EQ("15 of 16 slots will sound, 3 of them with a warning", report.summary);
    for (const Case& c : cases) {
        const std::string& line = report.slots[c.slot];
        SCOPED_TRACE(line);
        // "not PCM" only marks the float case here; it is never looked for in the output.
        if (c.warning == "not PCM") {
            EXPECT_NE(std::string::npos, line.find(" SILENT  format tag 3"));
        } else if (c.warning.empty()) {
            EXPECT_NE(std::string::npos, line.find(" OK      2 channels, 22050 Hz, 8 bits"));
            // A line without ';' has no warning or advice after its format.
            EXPECT_EQ(std::string::npos, line.find(';'));
        } else {
            EXPECT_NE(std::string::npos, line.find(" WARN    "));
            EXPECT_NE(std::string::npos, line.find("; " + c.warning + "Wine's DirectSound takes it, but an older Windows may refuse it"));
        }
    }
    // With the float file replaced, the warnings alone do not make a failure.
    WriteFileBytes(simFolder + "\\" + slots[4].file, Pcm(1, 22050, 16, 4410));
    // Once the float file is replaced, warnings alone give exit status 0.
    ChildRun again = Run({simFolder, "--json"});
    EXPECT_EQ(0u, again.exitCode) << again.err;
    nlohmann::json json = nlohmann::json::parse(again.out, nullptr, false);
    ASSERT_TRUE(json.is_array()) << again.out;
    EXPECT_EQ(std::vector<std::string>({"16 of 16 slots will sound, 3 of them with a warning"}), Lines(again.err));
    // Slot 1 is the six-channel file. It is loaded, and its verdict is WARN.
    EXPECT_EQ("WARN", json[1].value("verdict", ""));
    EXPECT_TRUE(json[1].value("loaded", false));
    EXPECT_NE(std::string::npos, json[1].value("warning", "").find("6 channels"));
}

TEST_F(SoundcheckTest, HelpAndWrongArguments) {
    struct Case {
        std::vector<std::string> arguments;
        DWORD exitCode;
        std::vector<std::string> outParts, errParts;
    };
    // Help gives status 0 with its text on the standard output. Argument errors give status 2 with
    // text only on the error output.
    const Case cases[] = {
        {{"--help"}, 0, {"usage: soundcheck SIM_FOLDER [--module PATH] [--json]", "WARN", "unexplained",
                         "samplesPerSecond", "Exit status: 0", "Example:"}, {}},
        {{"/?"}, 0, {"usage: soundcheck"}, {}},
        {{"--bogus", simFolder}, 2, {}, {"soundcheck: unknown option --bogus", "soundcheck --help says more"}},
        {{simFolder, "-j"}, 2, {}, {"unknown option -j"}},
        {{simFolder, simFolder}, 2, {}, {"one SIM_FOLDER only"}},
        {{}, 2, {}, {"no SIM_FOLDER given"}},
        {{simFolder, "--module"}, 2, {}, {"--module needs a PATH"}},
        {{folder + "\\sim\\Sound\\nothing"}, 2, {}, {"cannot use the folder"}},
    };
    for (const Case& c : cases) {
        // The first argument names the case; the empty case needs its own label.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        ChildRun run = Run(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode);
        for (const std::string& part : c.outParts) EXPECT_NE(std::string::npos, run.out.find(part)) << part << run.out;
        for (const std::string& part : c.errParts) EXPECT_NE(std::string::npos, run.err.find(part)) << part << run.err;
        // An empty list of expected parts means that stream must be empty.
        if (c.outParts.empty()) EXPECT_EQ("", run.out);
        if (c.errParts.empty()) EXPECT_EQ("", run.err);
    }
}

// Folders in any script: given on the command line, and as the current
// folder. The module opens its sounds by ANSI paths, so where the system's
// code page cannot write the folder's path, the module has no sound, and
// every line says why rather than "unexplained".
TEST_F(SoundcheckTest, FoldersInAnyScript) {
    // The loop runs once for each of two folder names in different scripts.
    const std::string good = Pcm(1, 22050, 16, 4410);
    for (const std::string name : {"\xD0\xA1\xD0\xB8\xD0\xBC\xD1\x83\xD0\xBB\xD1\x8F\xD1\x82\xD0\xBE\xD1\x80",  // Симулятор
                                   "Simulat\xC3\xB6r"}) {  // Simulatör, which code page 1252 can write
        const std::string sim = folder + "\\" + name;
        const std::wstring wideSim = Wide(sim);
        // Wide calls are used because the ANSI calls could not name these folders under every code
        // page.
        ASSERT_TRUE(CreateDirectoryW(wideSim.c_str(), nullptr));
        CreateDirectoryW((wideSim + L"\\Sound").c_str(), nullptr);
        CreateDirectoryW((wideSim + L"\\Sound\\Q7T2_Sound").c_str(), nullptr);
        // Slot 0 gets no file, so its line must report a missing file whatever the folder's
        // script.
        for (size_t i = 1; i < 16; ++i) {  // all but the first
            // The file is written through the wide API so its path does not depend on the system's
            // ANSI code page.
            HANDLE file = CreateFileW((wideSim + L"\\" + Wide(DefectPerSlot()[i].file)).c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            DWORD written = 0;
            WriteFile(file, good.data(), static_cast<DWORD>(good.size()), &written, nullptr);
            CloseHandle(file);
        }
        // WC_NO_BEST_FIT_CHARS sets lossy when any character of the full path has no exact ANSI
        // counterpart. This decides which of the two outcomes is expected, so the test holds under
        // any system code page.
        BOOL lossy = FALSE;
        const std::wstring fullSim = FullPathOf(sim);
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, fullSim.c_str(), -1, nullptr, 0, nullptr, &lossy);
        // The folder is first named on the command line, then given as "." with the tool running
        // inside it.
        for (bool inside : {false, true}) {
            SCOPED_TRACE(name + (inside ? ", run inside it" : ", named"));
            ChildRun run = inside ? RunTool("soundcheck.exe", {"."}, sim, folder) : Run({sim});
            EXPECT_EQ(1u, run.exitCode) << run.err;
            TextReport report = SlotLines(run.out);
            ASSERT_EQ(16u, report.slots.size()) << run.out << run.err;
            // The missing first file is reported the same way whether or not the path is lossy.
            EXPECT_NE(std::string::npos, report.slots[0].find(" SILENT  the file is missing")) << report.slots[0];
            for (size_t i = 1; i < 16; ++i) {
                const std::string& line = report.slots[i];
                EXPECT_EQ(std::string::npos, line.find("unexplained")) << line;
                if (lossy)
                    EXPECT_NE(std::string::npos,
                              line.find(" SILENT  the module cannot open it: its path " + Utf8(fullSim) + "\\" +
                                        DefectPerSlot()[i].file + " has characters that the system's ANSI code page"))
                        << line;
                else
                    EXPECT_NE(std::string::npos, line.find(" OK      1 channel, 22050 Hz")) << line;
            }
            // A lossy path silences all fifteen present files as well.
            EXPECT_EQ(lossy ? "0 of 16 slots will sound" : "15 of 16 slots will sound", report.summary);
        }
    }
}

// The module itself may lie in a folder of any script.
TEST_F(SoundcheckTest, AModuleInAFolderOfAnyScriptLoads) {
    Write(DefectPerSlot());
    // The module is placed in a folder whose name is not plain ASCII.
    const std::wstring moduleFolder = Wide(folder + "\\\xD0\x9C\xD0\xBE\xD0\xB4\xD1\x83\xD0\xBB\xD1\x8C");  // Модуль
    ASSERT_TRUE(CreateDirectoryW(moduleFolder.c_str(), nullptr));
    // The copy is made through the wide API, and FALSE lets it overwrite an existing copy.
    ASSERT_TRUE(CopyFileW(Wide(BuiltFile("Varnek_Q7T2.dll")).c_str(), (moduleFolder + L"\\Varnek_Q7T2.dll").c_str(), FALSE));
    ChildRun run = Run({simFolder, "--module", Utf8(moduleFolder) + "\\Varnek_Q7T2.dll"});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    // The same 5 of 16 as with the default module shows the module was loaded from the UTF-8 path
    // given.
    EXPECT_EQ("5 of 16 slots will sound", SlotLines(run.out).summary) << run.out << run.err;
}

}  // namespace
