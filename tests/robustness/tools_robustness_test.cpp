// The diagnosis tools against what a hostile user may hand them: soundcheck
// on folders of random bytes, damaged and huge sound files, folders, locked
// files and symlink loops in place of sound files, and folders named in any
// script; keylog on logs of random bytes, huge lines, logs of any line end,
// texts in the host's code page, and files it cannot read. Each case runs a
// tool as a program of its own (the shared child-process runner), with a time
// limit, and counts aborts, hangs and exit codes outside the documented ones;
// each tool's peak memory on a large input must stay that of a small one.
//
// The symlink loops cannot be made from Windows code under Wine: the test's
// command makes them (tools_fixture.sh) and names their folder in
// TOOLS_LOOP_FOLDER; without it that case is left out and the figures say so.
// ROBUSTNESS_SCALE (a whole number, 1 when unset) multiplies the random cases.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "child_batches.h"
#include "child_process.h"
#include "sound_slot_files.h"
#include "test_paths.h"
#include "wave_builder.h"

using namespace wave;

namespace {

const DWORD HangMilliseconds = 180000;
// What a large input may add to a tool's peak memory over a small one: the
// tools read in pieces of at most a few hundred kilobytes, and Wine's own
// bookkeeping varies by a few megabytes from run to run.
const size_t GrowthAllowed = 16 << 20;
const int RandomCasesAtScaleOne = 6;

double Megabytes(size_t bytes) { return bytes / 1048576.0; }

// ---- files, in any script --------------------------------------------------------

void MakeFolder(const std::string& path) { CreateDirectoryW(Wide(path).c_str(), nullptr); }

void PutFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(bytes.size(), written) << path;
}

void RemoveTree(const std::string& path) {
    const std::wstring wide = Wide(path);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((wide + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::string child = path + "\\" + Utf8(name);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(Wide(child).c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(wide.c_str());
}

std::string RandomBytes(std::mt19937& random, size_t count) {
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// ---- one tool's tally --------------------------------------------------------------

struct Tally {
    const char* tool;
    long cases = 0, aborts = 0, hangs = 0, wrongExits = 0, faults = 0;
    size_t smallPeak = 0;   // on the first, small case
    size_t largePeak = 0;   // the highest on a large input
    std::string largeCase;

    // Runs the tool once and counts what went wrong; `check` adds faults
    // of its own (an empty text: none).
    ChildRun Run(const std::string& what, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::set<DWORD>& exits, bool large,
                 const std::function<std::string(const ChildRun&)>& check = nullptr) {
        SCOPED_TRACE(std::string(tool) + ", " + what);
        ++cases;
        const std::string scratch = MakeScratchFolder(std::string("tools-output-") + tool);
        ChildRun run = RunTool(std::string(tool) + ".exe", arguments, folder, scratch, HangMilliseconds);
        EXPECT_TRUE(run.started) << "error " << GetLastError();
        bool aborted = run.exitCode == 3 || run.exitCode >= 0xC0000000u ||
                       run.err.find("terminate called") != std::string::npos ||
                       run.err.find("abnormal program termination") != std::string::npos;
        if (run.hung) {
            ++hangs;
            ADD_FAILURE() << "hung";
        } else if (aborted) {
            ++aborts;
            ADD_FAILURE() << "aborted, exit code " << run.exitCode << "\n" << run.err.substr(0, 2000);
        } else if (!exits.count(run.exitCode)) {
            ++wrongExits;
            ADD_FAILURE() << "exit code " << run.exitCode << "\n" << run.err.substr(0, 2000);
        }
        if (!run.hung && !aborted && check) {
            std::string fault = check(run);
            if (!fault.empty()) {
                ++faults;
                ADD_FAILURE() << fault << "\nout: " << run.out.substr(0, 3000) << "\nerr: " << run.err.substr(0, 2000);
            }
        }
        if (cases == 1) smallPeak = run.peakWorkingSet;
        if (large && run.peakWorkingSet > largePeak) {
            largePeak = run.peakWorkingSet;
            largeCase = what;
        }
        if (large && smallPeak && run.peakWorkingSet > smallPeak + GrowthAllowed) {
            ++faults;
            ADD_FAILURE() << "peak memory " << Megabytes(run.peakWorkingSet) << " MB, against "
                          << Megabytes(smallPeak) << " MB on a small input";
        }
        RemoveTree(scratch);
        return run;
    }

    void Print(const std::string& also) const {
        std::printf("Robustness: tools, %s (scale %d): %ld cases, %ld aborts, %ld hangs, %ld wrong exit codes, "
                    "%ld other faults%s, peak memory %.1f MB on a small input, at most %.1f MB on a large one (%s)\n",
                    tool, RobustnessScale(), cases, aborts, hangs, wrongExits, faults, also.c_str(),
                    Megabytes(smallPeak), Megabytes(largePeak), largeCase.c_str());
        std::fflush(stdout);
    }
};

// ---- soundcheck ------------------------------------------------------------------------

std::string GoodWave() { return PcmFile(Samples(4410, 5), FormatFields(1, 1, 22050, 16)); }

// A sim folder with a Sound folder and its subfolder, and a file for every
// slot as `bytes` makes it (an empty text: no file).
void MakeSimFolder(const std::string& sim, const std::function<std::string(size_t slot)>& bytes) {
    MakeFolder(sim);
    MakeFolder(sim + "\\Sound");
    MakeFolder(sim + "\\Sound\\Q7T2_Sound");
    for (size_t i = 0; i < 16; ++i) {
        std::string content = bytes(i);
        if (!content.empty()) PutFile(sim + "\\" + SoundSlotFiles[i].file, content);
    }
}

// The slot lines and the summary; a fault when the report is not whole, or
// when soundcheck and the module disagree on a slot.
std::string CheckSoundReport(const ChildRun& run, size_t willSound, const std::string& everyReason = "") {
    std::vector<std::string> lines = LinesOf(run.out);
    if (lines.size() != 17) return "a report of " + std::to_string(lines.size()) + " lines, not 16 slots and a summary";
    for (size_t i = 0; i < 16; ++i) {
        if (lines[i].find(SoundSlotFiles[i].variable) != 0) return "line " + std::to_string(i + 1) + " is not its slot's";
        if (lines[i].find("unexplained") != std::string::npos) return "soundcheck and the module disagree: " + lines[i];
        if (!everyReason.empty() && lines[i].find(everyReason) == std::string::npos)
            return "line " + std::to_string(i + 1) + " lacks \"" + everyReason + "\"";
    }
    if (willSound != ~size_t(0) && lines[16].find(std::to_string(willSound) + " of 16 slots will sound") != 0)
        return "summary: " + lines[16];
    return std::string();
}

const size_t AnyCount = ~size_t(0);

// Chunks of the kinds a WAV file has, in any order, with any sizes.
std::string RandomChunks(std::mt19937& random) {
    const char* const ids[] = {"fmt ", "data", "LIST", "JUNK", "fact", "\x00\x01\x02\x03"};
    std::string chunks;
    int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
        std::string id(ids[random() % 6], 4);
        std::string data;
        if (id == "fmt " && random() % 2)
            data = FormatFields(random() % 4 ? 1 : static_cast<uint16_t>(random()), static_cast<uint16_t>(random() % 9),
                                random() % 96000, static_cast<uint16_t>(8 * (random() % 5)));
        else
            data = RandomBytes(random, random() % 600);
        uint32_t declared = static_cast<uint32_t>(data.size());
        switch (random() % 6) {
        case 0: declared = static_cast<uint32_t>(random()); break;  // anything, huge included
        case 1: declared = declared ? declared - 1 : 0; break;
        default: break;
        }
        chunks += ChunkDeclaring(id, declared, data);
        if (declared % 2 && random() % 2) chunks += '\0';
    }
    return Riff(chunks, random() % 8 ? "WAVE" : "WAVF");
}

// Holds files open without sharing while it lives.
struct HeldFiles {
    std::vector<HANDLE> handles;
    void Hold(const std::string& path) {
        HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file) << path;
        if (file != INVALID_HANDLE_VALUE) handles.push_back(file);
    }
    ~HeldFiles() {
        for (HANDLE file : handles) CloseHandle(file);
    }
};

TEST(ToolsRobustness, SoundcheckOnHostileFolders) {
    const std::string root = MakeScratchFolder("tools-soundcheck");
    Tally tally{"soundcheck"};
    int folders = 0;
    auto fresh = [&] { return root + "\\sim" + std::to_string(++folders); };

    // First the small, ordinary folder whose memory the large cases are held to.
    std::string sim = fresh();
    MakeSimFolder(sim, [](size_t) { return GoodWave(); });
    tally.Run("sixteen good files", {sim}, root, {0}, false, [](const ChildRun& run) { return CheckSoundReport(run, 16); });

    // Random bytes, and random chunk layouts.
    for (int seed = 1; seed <= RandomCasesAtScaleOne * RobustnessScale(); ++seed) {
        std::mt19937 random(static_cast<uint32_t>(seed));
        sim = fresh();
        MakeSimFolder(sim, [&](size_t slot) {
            if (slot % 3 == 0) return RandomBytes(random, 1 + random() % 9000);
            if (slot % 3 == 1) return "RIFF" + RandomBytes(random, 4) + "WAVE" + RandomBytes(random, random() % 3000);
            return RandomChunks(random);
        });
        tally.Run("random bytes and chunks, seed " + std::to_string(seed), {sim}, root, {0, 1}, false,
                  [](const ChildRun& run) { return CheckSoundReport(run, AnyCount); });
        tally.Run("the same as JSON, seed " + std::to_string(seed), {sim, "--json"}, root, {0, 1}, false,
                  [](const ChildRun& run) {
                      nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
                      if (!json.is_array() || json.size() != 16)
                          return std::string("not a report in JSON");
                      return std::string();
                  });
        RemoveTree(sim);
    }

    // The limits of size. All sparse: they cost the disk nothing.
    const std::string format = Chunk("fmt ", FormatFields(1, 1, 22050, 16));
    auto header = [&](uint32_t declared) { return Riff(format + ChunkDeclaring("data", declared, "")); };
    struct Limit {
        const char* what;
        uint32_t declared;
        unsigned long long fileBytes;  // 0: no file beyond its header
        size_t slots;                   // how many slots get it
        DWORD exit;
        std::string reason;
    };
    const Limit limits[] = {
        {"sixteen sounds of 255 MB", 255u << 20, 44ull + (255u << 20), 16, 0, " OK "},
        {"a 2 GB data chunk", 0x7FFF0000u, 44ull + 0x7FFF0000u, 1, 1, "a sound of 2147418112 bytes"},
        {"a 300 MB sound", 300u << 20, 44ull + (300u << 20), 1, 1, "a sound of 314572800 bytes"},
        {"a 3 GB file", 1000, 3ull << 30, 1, 1, "more than the module's file functions reach"},
        {"a 4 GB data chunk in a small file", 0xFFFFFFFFu, 0, 1, 1, "declares 4294967295 bytes"},
    };
    for (const Limit& limit : limits) {
        sim = fresh();
        MakeSimFolder(sim, [&](size_t slot) { return slot < limit.slots ? std::string() : GoodWave(); });
        for (size_t i = 0; i < limit.slots; ++i) {
            const std::string path = sim + "\\" + SoundSlotFiles[i].file;
            EXPECT_TRUE(WriteSparseFile(path, header(limit.declared),
                                        limit.fileBytes ? limit.fileBytes : header(limit.declared).size() + 100))
                << path;
        }
        tally.Run(limit.what, {sim}, root, {limit.exit}, true, [&](const ChildRun& run) {
            std::string fault = CheckSoundReport(run, limit.exit == 0 ? 16 : 15);
            if (!fault.empty()) return fault;
            if (LinesOf(run.out)[0].find(limit.reason) == std::string::npos) return "no \"" + limit.reason + "\"";
            return std::string();
        });
        RemoveTree(sim);
    }

    // The module looks at the first 64 chunks.
    auto empties = [](int count) {
        std::string chunks;
        for (int i = 0; i < count; ++i) chunks += Chunk("JUNK", "");
        return chunks;
    };
    const std::string data = Chunk("data", Samples(4410, 3));
    sim = fresh();
    MakeSimFolder(sim, [&](size_t slot) {
        if (slot == 0) return Riff(format + empties(63) + data);  // 65 chunks: the data is the 65th
        if (slot == 1) return Riff(format + empties(62) + data);  // 64 chunks
        return GoodWave();
    });
    tally.Run("65 chunks and 64", {sim}, root, {1}, false, [](const ChildRun& run) {
        std::string fault = CheckSoundReport(run, 15);
        if (!fault.empty()) return fault;
        if (LinesOf(run.out)[0].find("chunk 65 of the file") == std::string::npos) return std::string("no chunk 65");
        return std::string();
    });
    // A million empty chunks before the format: read one header at a time.
    PutFile(sim + "\\" + SoundSlotFiles[0].file, Riff(empties(1000000) + format + data));
    tally.Run("a million chunks", {sim}, root, {1}, true, [](const ChildRun& run) {
        std::string fault = CheckSoundReport(run, 15);
        if (!fault.empty()) return fault;
        if (LinesOf(run.out)[0].find("chunk 1000001 of the file") == std::string::npos)
            return std::string("no chunk 1000001");
        return std::string();
    });
    RemoveTree(sim);

    // Entries in place of every sound file.
    sim = fresh();
    MakeSimFolder(sim, [](size_t) { return std::string(); });
    for (const SoundSlotFile& slot : SoundSlotFiles) MakeFolder(sim + "\\" + slot.file);
    tally.Run("folders in place of the files", {sim}, root, {1},
              false, [](const ChildRun& run) { return CheckSoundReport(run, 0, "SILENT  it is a folder, not a file"); });
    RemoveTree(sim);

    sim = fresh();
    MakeSimFolder(sim, [](size_t) { return GoodWave(); });
    {
        HeldFiles held;
        for (size_t i = 0; i < 16; i += (i == 12 ? 2 : 1)) held.Hold(sim + "\\" + SoundSlotFiles[i].file);
        tally.Run("locked files", {sim}, root, {1}, false, [](const ChildRun& run) {
            return CheckSoundReport(run, 0, "SILENT  it cannot be opened: ");
        });
    }
    RemoveTree(sim);

    std::string loops;
    if (const char* folder = std::getenv("TOOLS_LOOP_FOLDER")) {
        loops = "symlink loops in place of the files and of a folder";
        tally.Run("symlink loops", {std::string(folder) + "\\files"}, root, {1}, false, [](const ChildRun& run) {
            return CheckSoundReport(run, 0, "SILENT  it cannot be opened: ");
        });
        tally.Run("a symlink loop in place of the sound folder", {std::string(folder) + "\\folder"}, root, {1}, false,
                  [](const ChildRun& run) {
                      std::vector<std::string> lines = LinesOf(run.out);
                      if (lines.size() != 2 || lines[0].find("No Sound folder: ") != 0 ||
                          lines[0].find("cannot be read: ") == std::string::npos)
                          return std::string("not one line that says why the Sound folder cannot be read");
                      return std::string();
                  });
    }

    // Folders in any script, named and as the current folder; the module
    // opens its sounds by ANSI paths, and soundcheck must say so where the
    // code page cannot write the folder's path.
    for (const char* name : {"\xD0\xA1\xD0\xB8\xD0\xBC\xD1\x83\xD0\xBB\xD1\x8F\xD1\x82\xD0\xBE\xD1\x80",  // Симулятор
                             "\xCE\xA0\xCF\x84\xCE\xAE\xCF\x83\xCE\xB7",                                  // Πτήση
                             "\xE6\xA8\xA1\xE6\x8B\x9F\xE5\x99\xA8",                                      // 模拟器
                             "Simulat\xC3\xB6r \xF0\x9F\x9B\xA9",                                         // Simulatör 🛩
                             "Simulat\xC3\xB6r"}) {
        sim = root + "\\" + name;
        MakeSimFolder(sim, [](size_t) { return GoodWave(); });
        for (bool inside : {false, true}) {
            tally.Run(std::string(name) + (inside ? ", inside it" : ""), {inside ? "." : sim}, inside ? sim : root,
                      {0, 1}, false, [](const ChildRun& run) { return CheckSoundReport(run, AnyCount); });
        }
        RemoveTree(sim);
    }

    // No Sound folder, a path longer than Windows' old limit, and a folder
    // that holds thousands of names for the nearest-name search.
    sim = fresh();
    MakeFolder(sim);
    tally.Run("no Sound folder", {sim}, root, {1}, false, [](const ChildRun& run) {
        std::vector<std::string> lines = LinesOf(run.out);
        if (lines.size() != 2 || lines[0].find("No Sound folder: ") != 0) return std::string("not one line");
        return std::string();
    });
    std::string deep = sim;
    while (deep.size() < 300) {
        deep += "\\a_long_folder_name_" + std::to_string(deep.size());
        CreateDirectoryW((L"\\\\?\\" + Wide(deep)).c_str(), nullptr);
    }
    tally.Run("a path of 300 characters", {deep}, root, {1, 2}, false);
    MakeSimFolder(sim, [](size_t slot) { return slot < 8 ? std::string() : GoodWave(); });
    for (int i = 0; i < 3000 * RobustnessScale(); ++i)
        PutFile(sim + "\\Sound\\Q7T2_Sound\\other_sound_" + std::to_string(i) + ".wav", "x");
    tally.Run("3000 other files", {sim}, root, {1}, true, [](const ChildRun& run) { return CheckSoundReport(run, 8); });
    RemoveTree(sim);

    // A module that is no module.
    sim = fresh();
    MakeSimFolder(sim, [](size_t) { return GoodWave(); });
    std::mt19937 random(7);
    PutFile(root + "\\random.dll", RandomBytes(random, 70000));
    PutFile(root + "\\text.dll", "MZ this is not a library\r\n");
    for (const std::string& module : {root + "\\random.dll", root + "\\text.dll", root, root + "\\absent.dll"})
        tally.Run("--module " + module, {sim, "--module", module}, root, {2}, false, [](const ChildRun& run) {
            if (!run.out.empty() || run.err.find("soundcheck: ") != 0) return std::string("no message");
            return std::string();
        });
    RemoveTree(sim);

    tally.Print(loops.empty() ? ", symlink loops left out (no TOOLS_LOOP_FOLDER)" : ", " + loops);
    RemoveTree(root);
}

// ---- keylog --------------------------------------------------------------------------------

const char* const HeaderLine = "\r\n Varnek Q7T2 \tQ7T2 \tN707QT \r\n";

std::string Record(int time, const std::string& name, int value) {
    return "   " + std::to_string(time) + "  " + name + "  " + std::to_string(value) + " \r\n";
}

std::string JsonFault(const ChildRun& run) {
    if (run.exitCode != 0) return std::string();
    nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
    if (!json.is_array()) return "the JSON output is no array";
    return std::string();
}

// keylog's own notes are bounded: a hostile log must not come back whole
// on the error output.
std::string BoundedNotes(const ChildRun& run) {
    if (run.err.size() > 16384) return "notes of " + std::to_string(run.err.size()) + " bytes";
    return std::string();
}

TEST(ToolsRobustness, KeylogOnHostileLogs) {
    const std::string root = MakeScratchFolder("tools-keylog");
    Tally tally{"keylog"};
    const std::string log = root + "\\Key_Events_Sent.log";

    std::string ordinary = HeaderLine;
    for (int i = 0; i < 100; ++i) ordinary += Record(1000 + i, "KEY_GEAR_TOGGLE", i);
    PutFile(log, ordinary);
    tally.Run("a small log", {log}, root, {0}, false);

    const std::vector<std::vector<std::string>> modes = {{}, {"--csv"}, {"--json"}, {"--counts"}};
    auto everyMode = [&](const std::string& what, bool large, const std::set<DWORD>& exits) {
        for (const std::vector<std::string>& mode : modes) {
            std::vector<std::string> arguments = {log};
            arguments.insert(arguments.end(), mode.begin(), mode.end());
            tally.Run(what + (mode.empty() ? "" : " " + mode[0]), arguments, root, exits, large,
                      [&](const ChildRun& run) {
                          std::string fault = BoundedNotes(run);
                          if (fault.empty() && !mode.empty() && mode[0] == "--json") fault = JsonFault(run);
                          return fault;
                      });
        }
    };

    // Random bytes, and random lines of the log's own kinds.
    const char* const names[] = {"KEY_GEAR_TOGGLE", "KEY_AXIS_THROTTLE1_SET", "KEY_\xF1\xE9", "", "KEY_A B"};
    const char* const ends[] = {"\r\n", "\n", "\r", "", "\r\r\n", "\n\r"};
    for (int seed = 1; seed <= RandomCasesAtScaleOne * RobustnessScale(); ++seed) {
        std::mt19937 random(static_cast<uint32_t>(seed));
        PutFile(log, RandomBytes(random, 1 + random() % (1 << 20)));
        everyMode("random bytes, seed " + std::to_string(seed), false, {0, 1});
        std::string lines;
        for (int i = 0; i < 5000; ++i) {
            switch (random() % 8) {
            case 0: lines += " " + RandomBytes(random, random() % 40) + " \t" + RandomBytes(random, 4) + " \tN1 "; break;
            case 1: lines += RandomBytes(random, random() % 80); break;
            default:
                lines += std::string(random() % 6, ' ') + std::to_string(static_cast<int>(random())) + "  " +
                         names[random() % 5] + "  " + std::to_string(static_cast<int>(random()) % 100000) + " ";
            }
            lines += ends[random() % 6];
        }
        PutFile(log, lines);
        everyMode("random lines, seed " + std::to_string(seed), false, {0, 1});
    }

    // Line ends of one kind only, and the host's code page.
    std::string crOnly = "\r Se\xF1or \tQ7T2 \tN707QT \r";
    for (int i = 0; i < 20000; ++i) crOnly += "   " + std::to_string(i) + "  KEY_FLAPS_INCR  1 \r";
    PutFile(log, crOnly);
    tally.Run("a log of CR line ends, as JSON", {log, "--json"}, root, {0}, false, [](const ChildRun& run) {
        std::string fault = BoundedNotes(run) + JsonFault(run);
        if (!fault.empty()) return fault;
        nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
        if (json.size() != 20000) return "JSON of " + std::to_string(json.size()) + " records, not 20000";
        if (json[0].dump().find("Se\xC3\xB1or") == std::string::npos) return std::string("the title is not Señor");
        return std::string();
    });

    // The limits: a huge line, a huge name, many names, a large sparse log.
    PutFile(log, std::string((64u << 20) * RobustnessScale(), 'x'));
    everyMode("a 64 MB line", true, {1});
    PutFile(log, HeaderLine + Record(1, std::string(16u << 20, 'N'), 1) + Record(2, "KEY_GEAR_UP", 1));
    everyMode("a 16 MB name", true, {0});
    std::string many = HeaderLine;
    for (int i = 0; i < 200000; ++i) many += Record(i, "KEY_NAME_" + std::to_string(i), i);
    PutFile(log, many);
    everyMode("200000 different names", true, {0});
    EXPECT_TRUE(WriteSparseFile(log, HeaderLine + Record(1, "KEY_GEAR_UP", 1), 256ull << 20)) << log;
    everyMode("256 MB of zero bytes after a record", true, {0});

    // Logs that cannot be read, and one in a folder of another script.
    DeleteFileW(Wide(log).c_str());
    tally.Run("no log", {log}, root, {2}, false);
    PutFile(log, "");
    tally.Run("an empty log", {log}, root, {1}, false);
    {
        HeldFiles held;
        PutFile(log, ordinary);
        held.Hold(log);
        tally.Run("a locked log", {log}, root, {2}, false, [](const ChildRun& run) {
            return run.err.find("(error 32)") == std::string::npos ? "no reason: " + run.err : std::string();
        });
    }
    tally.Run("a folder as the log", {root}, root, {2}, false, [](const ChildRun& run) {
        return run.err.find("folder") == std::string::npos ? "no reason: " + run.err : std::string();
    });
    const std::string script = root + "\\\xE6\xA8\xA1\xE6\x8B\x9F\xE5\x99\xA8";  // 模拟器
    MakeFolder(script);
    PutFile(script + "\\Key_Events_Sent.log", ordinary);
    tally.Run("a log in a folder of another script", {script + "\\Key_Events_Sent.log"}, root, {0}, false);
    tally.Run("the same, from inside it", {}, script, {0}, false);
    tally.Run("an unknown option", {log, "--bogus"}, root, {2}, false);

    tally.Print("");
    RemoveTree(root);
}

}  // namespace
