#include "log_text.h"

#include <windows.h>

namespace {

const unsigned LogCodePage = 1252;
const size_t ExcerptBytes = 80;

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::wstring WideFromLog(std::string_view bytes) {
    std::wstring wide;
    if (bytes.empty()) return wide;
    // A text longer than an int is never handed over: lines are cut long before.
    int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(LogCodePage, 0, bytes.data(), size, nullptr, 0);
    if (length > 0) {
        wide.resize(static_cast<size_t>(length));
        if (MultiByteToWideChar(LogCodePage, 0, bytes.data(), size, &wide[0], length) == length) return wide;
    }
    // Without the code page's table, each byte stands for the code point of
    // its value (ISO 8859-1), which differs from 1252 only in 0x80 to 0x9F.
    wide.assign(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    return wide;
}

std::string Utf8FromWide(std::wstring_view text, Controls controls) {
    std::wstring replaced;
    if (controls == Controls::Replace) {
        replaced.assign(text.begin(), text.end());
        for (wchar_t& c : replaced)
            if (IsControl(c)) c = 0xFFFD;
        text = replaced;
    }
    std::string utf8;
    if (text.empty()) return utf8;
    int size = static_cast<int>(text.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return utf8;
    utf8.resize(static_cast<size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &utf8[0], length, nullptr, nullptr) != length) utf8.clear();
    return utf8;
}

std::string Utf8FromLog(std::string_view bytes, Controls controls) {
    // Plain ASCII without controls, the common case, is UTF-8 already.
    bool plain = true;
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            plain = false;
            break;
        }
    }
    if (plain) return std::string(bytes);
    return Utf8FromWide(WideFromLog(bytes), controls);
}

std::string Excerpt(std::string_view bytes, unsigned long long length) {
    if (length <= ExcerptBytes && bytes.size() == length) return Utf8FromLog(bytes, Controls::Replace);
    return Utf8FromLog(bytes.substr(0, ExcerptBytes), Controls::Replace) + "... (" + std::to_string(length) +
           " bytes)";
}
