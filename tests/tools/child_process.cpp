/*
 * Starts a built tool as a child process and waits for it. Its standard output and error go to two
 * files in the scratch folder, and its environment is the test's own without WINEDLLOVERRIDES.
 * RunTool quotes the program path and each argument into one command line, starts the child in the
 * given folder, and waits with no time limit. It then takes the exit code and reads both files
 * back. The capture files are recreated on every run, so runs that share a scratch folder must not
 * overlap.
 */
#include "child_process.h"

#include <cstring>

#include "test_paths.h"

namespace {

std::string Quoted(const std::string& argument) {
    // An empty argument still gets quotes, so that it stays one argument.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        // A quote is escaped with a backslash: a"b becomes "a\"b".
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The test's environment without WINEDLLOVERRIDES: the tests run with the
// DSOUND fake loaded in place of the system's, and the tools must do without.
std::vector<char> EnvironmentWithoutOverrides() {
    std::vector<char> block;
    char* strings = GetEnvironmentStringsA();
    // The block is NUL-terminated strings, ended by an empty string.
    for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1) {
        // 17 is the length of "WINEDLLOVERRIDES="; the comparison ignores case.
        if (_strnicmp(entry, "WINEDLLOVERRIDES=", 17) == 0) continue;
        block.insert(block.end(), entry, entry + std::strlen(entry) + 1);
    }
    FreeEnvironmentStringsA(strings);
    block.push_back('\0');
    // A block with no variables still needs two NULs to end it.
    if (block.size() == 1) block.push_back('\0');
    return block;
}

HANDLE CaptureFile(const std::string& path) {
    // Inheritable, so the child can write to these handles; CreateProcessA below inherits handles.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildRun RunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& scratch) {
    ChildRun run;
    std::string path = BuiltFile(program);
    std::string commandLine = Quoted(path);
    for (const std::string& argument : arguments) commandLine += " " + Quoted(argument);
    std::string outPath = scratch + "\\child-out.txt", errPath = scratch + "\\child-err.txt";
    HANDLE out = CaptureFile(outPath), err = CaptureFile(errPath);
    // Files, not pipes: Wine's own services may inherit a pipe and hold it open.
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The child gets no standard input.
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    std::vector<char> environment = EnvironmentWithoutOverrides();
    // CreateProcessA takes the command line as a writable buffer, so a copy is made.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // The flags are 0, so the environment block is read as ANSI strings.
    run.started = CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                                 folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
    // Closes the parent's copies at once, so the child alone holds the capture files while it
    // runs.
    CloseHandle(out);
    CloseHandle(err);
    // When the start failed, exitCode stays 0 and both outputs stay empty.
    if (!run.started) return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}
