// Runs one of the tools as a program of its own, the way an author runs it:
// its own process, its output captured, and no DLL override in its
// environment whatever the test program was started with.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    DWORD exitCode = 0;
    std::string out;  // standard output, as bytes
    std::string err;  // standard error
};

// `program` beside the test program, with `arguments`, in `folder`;
// `scratch` holds the files that catch the output.
ChildRun RunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& scratch);
