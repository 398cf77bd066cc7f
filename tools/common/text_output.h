// A tool's standard output and error output. Into a file or a pipe they
// carry UTF-8 with CR LF line ends; into a console window they go as UTF-16,
// so that every script shows whatever the console's code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

struct TextOutput {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool console = false;
    std::string pending;  // UTF-8, line ends as LF
    std::string bytes;    // what goes out, kept to be reused
    bool failed = false;
    DWORD error = 0;
};

TextOutput OpenTextOutput(DWORD standardHandle);
// `text` is whole UTF-8: it is never cut inside a character.
void Write(TextOutput* output, std::string_view text);
void Flush(TextOutput* output);

// The system's own words for an error code, with the code: "Access is
// denied (error 5)".
std::string SystemErrorText(DWORD error);

// The system's wide strings (paths, arguments) as UTF-8, and back.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
