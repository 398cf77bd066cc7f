// The texts of the key event log. The host hands the recorder its texts in
// the Windows ANSI code page, 1252 on the systems the simulator runs on, and
// the recorder writes those bytes as they are; keylog prints UTF-8.
#pragma once

#include <string>
#include <string_view>

// Control characters (C0, DEL and C1) are kept for JSON, which escapes them,
// and shown as U+FFFD in the table and CSV, where they would break the lines
// or a terminal.
enum class Controls { Keep, Replace };

std::wstring WideFromLog(std::string_view bytes);
std::string Utf8FromWide(std::wstring_view text, Controls controls = Controls::Keep);
std::string Utf8FromLog(std::string_view bytes, Controls controls);

// A bounded piece of a line for a message: its first bytes, and its length
// when it goes on beyond them.
std::string Excerpt(std::string_view bytes, unsigned long long length);
