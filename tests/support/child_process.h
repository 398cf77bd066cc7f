// Runs one of the tools as a program of its own, the way an author runs it:
// its own process, its output captured, and no DLL override in its
// environment whatever the test program was started with. Arguments and
// folders are UTF-8 and reach the tool as wide strings, as a command prompt
// hands them over, so folder names in any script work.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    DWORD exitCode = 0;
    bool hung = false;             // still running when its time was up, and ended
    std::string out;  // standard output, as bytes
    std::string err;  // standard error
    // The highest working set and private bytes the tool was seen to have,
    // asked every few milliseconds while it ran (0 when it ended before
    // the first look).
    size_t peakWorkingSet = 0, peakPrivate = 0;
};

// `program` beside the test program, with `arguments`, in `folder`;
// `scratch` holds the files that catch the output. After `milliseconds`
// the tool is ended, with exit code STILL_ACTIVE.
ChildRun RunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& scratch, DWORD milliseconds = INFINITE);

// A tool left running (keylog --follow), in a console of its own so that it
// can be sent Ctrl+C like a program in a command prompt window.
struct RunningTool {
    bool started = false;
    PROCESS_INFORMATION process = {};
    std::string outPath, errPath;
};

RunningTool StartTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                      const std::string& scratch);
// The same, writing into its console window rather than into files.
RunningTool StartToolInConsole(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& folder);
// The characters on that window's screen, as UTF-8, row after row.
std::string ConsoleScreen(const RunningTool& tool);
// Its standard output and error output so far.
std::string OutputSoFar(const RunningTool& tool);
std::string ErrorsSoFar(const RunningTool& tool);
// Asks `condition` again and again until it holds, at most `milliseconds`
// and no longer than the tool runs.
bool WaitWhileRunning(const RunningTool& tool, const std::function<bool()>& condition, DWORD milliseconds);
// Waits until the output so far holds `text`, the same way.
bool WaitForOutput(const RunningTool& tool, const std::string& text, DWORD milliseconds);
// Ctrl+C, then its end (at most `milliseconds`; after that it is killed and
// the run reports exit code STILL_ACTIVE).
ChildRun InterruptTool(RunningTool* tool, DWORD milliseconds);
// Ends it without asking (a test that failed half way).
void KillTool(RunningTool* tool);

// UTF-8 and the system's wide strings.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
