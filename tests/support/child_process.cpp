/*
 * Starts tools as separate processes. Each command line is built from UTF-8 arguments, each
 * environment has WINEDLLOVERRIDES removed, and standard output and error can optionally go to
 * files in a scratch folder. RunTool starts a tool and waits for it in one call. StartTool and
 * StartToolInConsole leave the process running inside a RunningTool, and later calls use its
 * handles and capture paths: OutputSoFar and WaitForOutput reread the files, and ConsoleScreen
 * reads the tool's console window. InterruptTool and KillTool end the tool through Finish, which
 * polls peak memory while it waits, closes the handles and clears the PROCESS_INFORMATION.
 */
#include "child_process.h"

#include <psapi.h>

#include <algorithm>
#include <cstring>

#include "test_paths.h"

namespace {

// A non-empty argument with no space, tab or quote is returned as it is. Anything else is wrapped
// in quotes, with a backslash before each embedded quote, so an empty argument becomes a pair of
// quotes and a b"c becomes "a b\"c".
std::string Quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The test's environment without WINEDLLOVERRIDES: the tests run with the
// DSOUND fake loaded in place of the system's, and the tools must do without.
std::vector<wchar_t> EnvironmentWithoutOverrides() {
    std::vector<wchar_t> block;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a run of NUL-terminated strings closed by an empty one; each step skips a
    // string and its terminator, and the loop stops at that empty string.
    for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
        // The case-insensitive compare covers the name and its equals sign, 17 characters, so a
        // variable whose name only begins with WINEDLLOVERRIDES is kept.
        if (_wcsnicmp(entry, L"WINEDLLOVERRIDES=", 17) == 0) continue;
        block.insert(block.end(), entry, entry + std::wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(strings);
    // Adds the closing NUL. A block with no entries would then be a single NUL, so a second one is
    // added to keep the double terminator an environment block needs.
    block.push_back(L'\0');
    if (block.size() == 1) block.push_back(L'\0');
    return block;
}

// The handle is inheritable so the child gets it through CreateProcessW's handle inheritance;
// CREATE_ALWAYS empties whatever an earlier run left in the same scratch folder.
HANDLE CaptureFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Files, not pipes: Wine's own services may inherit a pipe and hold it open.
// Without `scratch` the output goes to the process's own console.
bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
           const std::string& scratch, DWORD flags, PROCESS_INFORMATION* process, std::string* outPath,
           std::string* errPath) {
    // The module path is both the application name and the quoted first word of the command line,
    // so the program is not looked up on the search path.
    std::string path = BuiltFile(program);
    std::string commandLine = Quoted(path);
    for (const std::string& argument : arguments) commandLine += " " + Quoted(argument);
    HANDLE out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!scratch.empty()) {
        *outPath = scratch + "\\child-out.txt";
        *errPath = scratch + "\\child-err.txt";
        out = CaptureFile(*outPath);
        err = CaptureFile(*errPath);
        // Standard input is given as an invalid handle, so the tool has no input to read.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = out;
        startup.hStdError = err;
    }
    std::vector<wchar_t> environment = EnvironmentWithoutOverrides();
    std::wstring line = Wide(commandLine);
    std::wstring where = Wide(folder);
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    // Inheritance must be on for the capture files to reach the child, and
    // CREATE_UNICODE_ENVIRONMENT matches the wide-character block. An empty folder keeps the test
    // program's current directory.
    bool started = CreateProcessW(Wide(path).c_str(), &line[0], nullptr, nullptr, TRUE,
                                  flags | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                  folder.empty() ? nullptr : where.c_str(), &startup, process) != 0;
    // The child works on its own inherited copies, so the parent closes its handles whether or not
    // the start succeeded; the output is read back later by path.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    return started;
}

// The peaks so far: the system keeps the highest working set and private
// bytes of a process while it runs, and forgets them when it ends.
void TakePeaks(HANDLE process, ChildRun* run) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return;
    run->peakWorkingSet = std::max<size_t>(run->peakWorkingSet, counters.PeakWorkingSetSize);
    run->peakPrivate = std::max<size_t>(run->peakPrivate, counters.PeakPagefileUsage);
}

// Waits in slices of at most 5 ms so that TakePeaks samples after every slice in which the process
// is still running. With a 12 ms limit the slices are 5, 5 and 2 ms, and the loop then leaves with
// WAIT_TIMEOUT. Unsigned subtraction of tick counts keeps elapsed correct across the counter's
// wrap.
ChildRun Finish(PROCESS_INFORMATION* process, const std::string& outPath, const std::string& errPath,
                DWORD milliseconds) {
    ChildRun run;
    run.started = true;
    const DWORD start = GetTickCount(), look = 5;
    DWORD waited = WAIT_TIMEOUT;
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (milliseconds != INFINITE && elapsed >= milliseconds) break;
        DWORD wait = milliseconds == INFINITE ? look : std::min(look, milliseconds - elapsed);
        waited = WaitForSingleObject(process->hProcess, wait);
        if (waited != WAIT_TIMEOUT) break;
        TakePeaks(process->hProcess, &run);
    }
    // Any result other than the process ending, whether a timeout or a failed wait, kills the
    // process and waits until it is gone, so the capture files are no longer being written when
    // they are read.
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process->hProcess, STILL_ACTIVE);
        WaitForSingleObject(process->hProcess, INFINITE);
        run.exitCode = STILL_ACTIVE;
        run.hung = true;
    } else {
        GetExitCodeProcess(process->hProcess, &run.exitCode);
    }
    // Zeroing the handles lets KillTool's null check see the tool as finished, so a later KillTool
    // after InterruptTool does nothing.
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
    *process = {};
    // An empty scratch leaves both paths empty, and the run then carries no output.
    if (!outPath.empty()) run.out = ReadFileBytes(outPath);
    if (!errPath.empty()) run.err = ReadFileBytes(errPath);
    return run;
}

}  // namespace

// Measures the length with a null buffer, then converts into a string of exactly that length; the
// empty check avoids calling the converter with a zero length.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

// Uses the same measure-then-convert passes as Wide, in the other direction.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

ChildRun RunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& scratch, DWORD milliseconds) {
    PROCESS_INFORMATION process = {};
    std::string outPath, errPath;
    // A failed start returns a default ChildRun, whose started stays false and whose output is
    // empty.
    if (!Start(program, arguments, folder, scratch, 0, &process, &outPath, &errPath)) return ChildRun();
    return Finish(&process, outPath, errPath, milliseconds);
}

RunningTool StartTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                      const std::string& scratch) {
    RunningTool tool;
    // CREATE_NEW_CONSOLE gives the tool a console of its own, which InterruptTool and
    // ConsoleScreen later attach to.
    tool.started = Start(program, arguments, folder, scratch, CREATE_NEW_CONSOLE, &tool.process, &tool.outPath,
                         &tool.errPath);
    return tool;
}

RunningTool StartToolInConsole(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& folder) {
    RunningTool tool;
    // With an empty scratch, Start skips the redirection, so outPath and errPath stay empty and
    // the output appears in the new console.
    tool.started = Start(program, arguments, folder, std::string(), CREATE_NEW_CONSOLE, &tool.process, &tool.outPath,
                         &tool.errPath);
    return tool;
}

std::string ConsoleScreen(const RunningTool& tool) {
    // A process can be attached to only one console, so the test program leaves its own before
    // attaching to the tool's, and it stays detached afterwards.
    FreeConsole();
    if (!AttachConsole(tool.process.dwProcessId)) return std::string();
    std::string screen;
    // CONOUT$ opens the attached console's active screen buffer even when standard handles are
    // redirected.
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(output, &info)) {
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        // Rows are read from the top of the buffer down to the cursor's row, each at the full
        // buffer width, so a row keeps its trailing spaces: a buffer 80 wide gives 80 characters
        // for every row read in full.
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterW(output, &row[0], static_cast<DWORD>(row.size()), COORD{0, y}, &got);
            screen += Utf8(row.substr(0, got)) + "\n";
        }
    }
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    FreeConsole();
    return screen;
}

std::string OutputSoFar(const RunningTool& tool) { return ReadFileBytes(tool.outPath); }

std::string ErrorsSoFar(const RunningTool& tool) { return ReadFileBytes(tool.errPath); }

bool WaitWhileRunning(const RunningTool& tool, const std::function<bool()>& condition, DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (!condition()) {
        // Once the process has ended, or when there is none, the condition is asked one last time,
        // so output written just before the end still counts. Otherwise polling goes on every 20
        // ms until more than `milliseconds` have passed.
        bool ended = !tool.process.hProcess || WaitForSingleObject(tool.process.hProcess, 0) == WAIT_OBJECT_0;
        if (ended) return condition();
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(20);
    }
    return true;
}

bool WaitForOutput(const RunningTool& tool, const std::string& text, DWORD milliseconds) {
    return WaitWhileRunning(tool, [&] { return OutputSoFar(tool).find(text) != std::string::npos; }, milliseconds);
}

// The test program's own answer to Ctrl+C: the event may reach it after it
// has left the tool's console again, and then it must not end it either.
// A handler, unlike ignoring the event, is not passed on to the tools.
BOOL WINAPI SwallowInterrupt(DWORD) { return TRUE; }

ChildRun InterruptTool(RunningTool* tool, DWORD milliseconds) {
    // Ctrl+C goes to every process of a console: join the tool's until the
    // tool has ended.
    static bool swallowing = SetConsoleCtrlHandler(SwallowInterrupt, TRUE) != 0;
    (void)swallowing;
    FreeConsole();
    bool attached = AttachConsole(tool->process.dwProcessId) != 0;
    // Process group 0 means every process attached to the console, which now includes the test
    // program. If attaching failed, nothing is sent, and Finish waits out the limit and then kills
    // the tool.
    if (attached) GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ChildRun run = Finish(&tool->process, tool->outPath, tool->errPath, milliseconds);
    // The console is left only after Finish, once the tool has ended or been killed.
    if (attached) FreeConsole();
    return run;
}

void KillTool(RunningTool* tool) {
    // A tool that never started, or was already finished through Finish, has a null process handle
    // and is left alone.
    if (!tool->process.hProcess) return;
    TerminateProcess(tool->process.hProcess, 1);
    // INFINITE waits for the termination to complete; the captured output Finish reads back is
    // discarded.
    Finish(&tool->process, tool->outPath, tool->errPath, INFINITE);
}
