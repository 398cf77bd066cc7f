// What panelcheck found, printed as it is found: compiler-style lines, or
// objects of one JSON array.
#pragma once

#include <cstdio>
#include <string>

namespace panelcheck {

enum class Severity { Error, Warning, Note };
const char* SeverityName(Severity severity);

struct Finding {
    std::string file;  // UTF-8, as shown to the author
    int line = 0;      // 0 when the finding is about the whole file
    Severity severity = Severity::Note;
    std::string variable;  // "" when none
    std::string message;
};

struct Report {
    bool json = false;
    FILE* out = stdout;
    int errors = 0, warnings = 0, notes = 0;
    bool anyPrinted = false;
};

void Emit(Report* report, const Finding& finding);
// Ends the JSON array, or prints the summary line.
void Finish(Report* report, int panelFiles, int gaugeFiles);
// UTF-8 text to the stream; to a console as wide characters, so that any
// path shows as it is.
void Print(FILE* stream, const std::string& text);

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);

}  // namespace panelcheck
