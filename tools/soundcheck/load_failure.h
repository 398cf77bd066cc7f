// What soundcheck says when Windows refuses to load the module: the error in
// words, and what is missing where it can be told. It looks, without running
// any of the module's code, at what the load needs: the side-by-side
// assembly that the module's manifest names (SimConnect), each DLL in its
// import table, and each function it imports from them.
#pragma once

#include <windows.h>

#include <string>

// One line per sentence, each beginning "soundcheck: " and ending with a
// line feed; UTF-8.
std::string LoadFailureText(const std::wstring& modulePath, DWORD error);
