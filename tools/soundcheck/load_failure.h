// What soundcheck says when Windows refuses to load the module.
#pragma once

#include <windows.h>

#include <string>

// The Windows error in words, and where the cause is the module's
// side-by-side binding to SimConnect, that SimConnect is not installed.
// One line per sentence, each ending with a line feed.
std::string LoadFailureText(const std::string& modulePath, DWORD error);
// The system's text for a Windows error code, without its line end.
std::string WindowsErrorText(DWORD error);
