// What soundcheck says when the module does not load: the Windows error,
// and the dependency that is missing, found by looking at what the load
// needs. The fixtures are copies of the built module with one name in it
// changed: the SimConnect version its manifest binds to, the name of a DLL
// it imports, the name of a function it imports.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "load_failure.h"
#include "test_paths.h"
#include "text_output.h"

namespace {

// A copy of the built module with one run of bytes replaced.
std::string PatchedModule(const std::string& folder, const std::string& from, const std::string& to) {
    std::string bytes = ReadFileBytes(BuiltFile("Varnek_Q7T2.dll"));
    size_t at = bytes.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    EXPECT_EQ(std::string::npos, bytes.find(from, at + 1)) << from << " is there more than once";
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\Varnek_Q7T2.dll";
    WriteFileBytes(path, bytes);
    return path;
}

const std::string SimConnectHint = "soundcheck: SimConnect comes with the simulator";

struct Case {
    const char* what;
    std::string from, to;  // equal: the module as built
    std::vector<std::string> lines;  // after the first, in order: how each begins
    std::string hint;                // how the closing hint about SimConnect begins; empty: none
};

const Case Cases[] = {
    {"the manifest binds a SimConnect that is not installed", "10.0.60905.0", "10.0.60999.0",
     {"soundcheck: the module's manifest binds it to the side-by-side assembly \"Microsoft.FlightSimulator.SimConnect "
      "\" version 10.0.60999.0, which is not installed: ",
      "soundcheck: the module needs SimConnect.dll, which cannot be loaded: " + SystemErrorText(ERROR_MOD_NOT_FOUND)},
     SimConnectHint + " (the module binds to version 10.0.60999.0)"},
    {"SimConnect lacks a function the module imports", std::string("SimConnect_Close\0", 17),
     std::string("SimConnect_Clase\0", 17),
     {"soundcheck: the module needs SimConnect_Clase from SimConnect.dll, which SimConnect.dll lacks"},
     SimConnectHint + " (the module binds to version 10.0.60905.0)"},
    {"another DLL is not there", std::string("SimConnect.dll\0", 15), std::string("SimConnecZ.dll\0", 15),
     {"soundcheck: the module needs SimConnecZ.dll, which cannot be loaded: " + SystemErrorText(ERROR_MOD_NOT_FOUND)},
     ""},
    {"nothing is missing", "10.0.60905.0", "10.0.60905.0", {}, ""},
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    EXPECT_EQ(text.size(), at) << "the last line has no line end";
    return lines;
}

void ExpectLines(const std::string& module, const Case& c, const std::vector<std::string>& lines) {
    ASSERT_EQ(1 + c.lines.size() + !c.hint.empty(), lines.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ("soundcheck: cannot load " + module + ": " + SystemErrorText(ERROR_MOD_NOT_FOUND), lines[0]);
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(0u, lines[i + 1].find(c.lines[i])) << lines[i + 1];
    if (!c.hint.empty()) EXPECT_EQ(0u, lines.back().find(c.hint)) << lines.back();
    size_t hints = 0;
    for (const std::string& line : lines) hints += line.find(SimConnectHint) != std::string::npos;
    EXPECT_EQ(c.hint.empty() ? 0u : 1u, hints);
}

// In this process: each line names what the load lacks, whatever the error.
TEST(LoadFailure, NamesWhatTheLoadLacks) {
    const std::string folder = MakeScratchFolder("load_failure");
    int number = 0;
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        const std::string module = PatchedModule(folder + "\\" + std::to_string(++number), c.from, c.to);
        std::vector<std::string> lines = LinesOf(LoadFailureText(Wide(module), ERROR_MOD_NOT_FOUND));
        ExpectLines(module, c, lines);
    }
    std::vector<std::string> absent = LinesOf(LoadFailureText(Wide(folder + "\\absent.dll"), ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(std::vector<std::string>({"soundcheck: cannot load " + folder + "\\absent.dll: " +
                                            SystemErrorText(ERROR_MOD_NOT_FOUND),
                                        "soundcheck: there is no file " + folder + "\\absent.dll"}),
              absent);
}

// As an author sees it: the modules whose load fails under Wine (a missing
// function is bound to a stub there, and the load goes on).
TEST(LoadFailure, SoundcheckSaysWhatIsMissingAndExitsTwo) {
    const std::string folder = MakeScratchFolder("load_failure_run");
    CreateDirectoryA((folder + "\\sim").c_str(), nullptr);
    int number = 0;
    for (const Case& c : Cases) {
        ++number;
        if (c.from == c.to || c.from.find("Close") != std::string::npos) continue;
        SCOPED_TRACE(c.what);
        const std::string module = PatchedModule(folder + "\\" + std::to_string(number), c.from, c.to);
        ChildRun run = RunTool("soundcheck.exe", {folder + "\\sim", "--module", module}, folder, folder);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_EQ("", run.out);
        ExpectLines(module, c, LinesOf(run.err));
    }
}

}  // namespace
