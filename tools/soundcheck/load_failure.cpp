#include "load_failure.h"

#include <cstdio>

std::string WindowsErrorText(DWORD error) {
    char* text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length && text ? std::string(text, length) : "unknown error";
    if (text) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) words.pop_back();
    return words;
}

namespace {

// The module binds SimConnect through a side-by-side manifest; where that
// assembly is not installed, loading fails with one of the side-by-side
// errors (ERROR_SXS_CANT_GEN_ACTCTX 14001 and its neighbours) before any
// code of the module runs.
bool IsSideBySideError(DWORD error) { return error >= 14000 && error < 15000; }

}  // namespace

std::string LoadFailureText(const std::string& modulePath, DWORD error) {
    char number[32];
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(error));
    std::string text = "soundcheck: cannot load " + modulePath + ": " + WindowsErrorText(error) + " (error " +
                       number + ")\n";
    if (IsSideBySideError(error))
        text += "soundcheck: the module needs SimConnect, which is not installed on this machine; "
                "it comes with the simulator: run soundcheck where the simulator is installed\n";
    return text;
}
