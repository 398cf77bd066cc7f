/*
 * Emit counts each finding by severity and prints it at once, as a compiler-style line or as one
 * object of a JSON array whose opening comes with the first finding. Finish then closes that array
 * or prints the summary, so it must come after the last Emit. Every write goes through Print.
 */
#include "findings.h"

#include <windows.h>

#include <io.h>

#include <nlohmann/json.hpp>

namespace panelcheck {

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error: return "error";
        case Severity::Warning: return "warning";
        default: return "note";
    }
}

// Two passes: the first call, with no buffer, returns the UTF-8 length and the second fills a
// string of exactly that size; empty text returns early because a zero length makes the size query
// fail.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return "";
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string result(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length, nullptr, nullptr);
    return result;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return L"";
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length);
    return result;
}

void Print(FILE* stream, const std::string& text) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console; flushing first keeps bytes already buffered in
    // the stream ahead of the wide text.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        std::wstring wide = Wide(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

void Emit(Report* report, const Finding& finding) {
    switch (finding.severity) {
        case Severity::Error: ++report->errors; break;
        case Severity::Warning: ++report->warnings; break;
        default: ++report->notes; break;
    }
    if (report->json) {
        nlohmann::ordered_json item;
        item["file"] = finding.file;
        item["line"] = finding.line;
        item["severity"] = SeverityName(finding.severity);
        item["variable"] = finding.variable;
        item["message"] = finding.message;
        // The first object opens the array and each later one starts with a comma, so Finish only
        // has to add the bracket; replace turns invalid UTF-8 into a replacement mark instead of
        // throwing.
        std::string text = (report->anyPrinted ? ",\n  " : "[\n  ") +
                           item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        Print(report->out, text);
    } else {
        std::string text = finding.file;
        if (finding.line > 0) text += ":" + std::to_string(finding.line);
        text += std::string(": ") + SeverityName(finding.severity) + ": " + finding.message + "\n";
        Print(report->out, text);
    }
    report->anyPrinted = true;
}

namespace {
// Count(1, "error", "errors") gives "1 error"; Count(0, ...) gives "0 errors".
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

void Finish(Report* report, int panelFiles, int gaugeFiles) {
    std::string summary = "panelcheck: " + Count(report->errors, "error", "errors") + ", " +
                          Count(report->warnings, "warning", "warnings") + ", " +
                          Count(report->notes, "note", "notes") + " in " +
                          Count(panelFiles, "panel.cfg", "panel.cfg files") + " and " +
                          Count(gaugeFiles, "XML gauge", "XML gauges") + "\n";
    if (report->json) {
        // With no findings the output is still a valid empty array, and stdout holds only JSON.
        Print(report->out, report->anyPrinted ? "\n]\n" : "[]\n");
        Print(stderr, summary);
    } else {
        Print(report->out, summary);
    }
}

}  // namespace panelcheck
