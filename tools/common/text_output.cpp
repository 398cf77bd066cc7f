/*
 * Buffers UTF-8 text for one standard handle and sends it out in one of two ways, chosen once when
 * the handle is opened: to a console window as UTF-16 through WriteConsoleW, or anywhere else as
 * bytes with each LF widened to CR LF. Write appends to the pending buffer and flushes once
 * PendingLimit bytes have gathered. Flush picks the way out and empties pending whether or not the
 * write succeeded. The first failed write sets failed and error, and every later Flush then drops
 * its text unwritten.
 */
#include "text_output.h"

#include <cstring>
#include <vector>


namespace {

// OpenTextOutput reserves 1024 bytes beyond this, so the usual append that crosses the limit does
// not reallocate.
const size_t PendingLimit = 64 * 1024;

// Parts are capped at 1 MiB (2^20) so each count fits a DWORD: 2.5 MiB goes out as 1 MiB, 1 MiB
// and 0.5 MiB. A short write advances by what was written and loops; a write of zero bytes counts
// as a failure, so the loop cannot spin.
void WriteBytes(TextOutput* output, const char* data, size_t size) {
    while (size > 0 && !output->failed) {
        DWORD part = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size), written = 0;
        if (!WriteFile(output->handle, data, part, &written, nullptr) || written == 0) {
            output->failed = true;
            output->error = GetLastError();
            return;
        }
        data += written;
        size -= written;
    }
}

// The whole text is converted first, one call to size it and one to fill it. If nothing comes of
// the conversion, the function returns without writing and without marking a failure.
void WriteConsoleText(TextOutput* output, const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return;
    std::vector<wchar_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    const wchar_t* at = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        // Parts are capped at 8192 wide characters per WriteConsoleW call.
        DWORD part = left > 8192 ? 8192 : static_cast<DWORD>(left), written = 0;
        if (!WriteConsoleW(output->handle, at, part, &written, nullptr) || written == 0) {
            output->failed = true;
            output->error = GetLastError();
            return;
        }
        at += written;
        left -= written;
    }
}

}  // namespace

TextOutput OpenTextOutput(DWORD standardHandle) {
    TextOutput output;
    output.handle = GetStdHandle(standardHandle);
    DWORD mode = 0;
    // Console mode needs a character device that also answers GetConsoleMode; a character device
    // that is not a console, such as NUL, gets the byte path.
    output.console = output.handle && output.handle != INVALID_HANDLE_VALUE &&
                     GetFileType(output.handle) == FILE_TYPE_CHAR && GetConsoleMode(output.handle, &mode);
    output.pending.reserve(PendingLimit + 1024);
    return output;
}

void Write(TextOutput* output, std::string_view text) {
    output->pending.append(text.data(), text.size());
    // Nothing reaches the handle before the limit or an explicit Flush, so callers must Flush
    // before they exit.
    if (output->pending.size() >= PendingLimit) Flush(output);
}

void Flush(TextOutput* output) {
    if (output->pending.empty()) return;
    // With no usable handle, or after a failure, the text is discarded so that pending does not
    // grow without end.
    if (output->handle == nullptr || output->handle == INVALID_HANDLE_VALUE || output->failed) {
        output->pending.clear();
        return;
    }
    if (output->console) {
        WriteConsoleText(output, output->pending);
    } else {
        // CR LF, as a Windows text file has it.
        std::string& bytes = output->bytes;
        bytes.clear();
        const char* at = output->pending.data();
        const char* end = at + output->pending.size();
        // memchr finds each LF, and the text before it is copied followed by CR LF: "a\nb" becomes
        // "a\r\nb".
        while (at < end) {
            const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            if (!feed) {
                bytes.append(at, end);
                break;
            }
            bytes.append(at, feed).append("\r\n", 2);
            at = feed + 1;
        }
        WriteBytes(output, bytes.data(), bytes.size());
    }
    // Cleared even after a failed write; the failure stays in failed and error.
    output->pending.clear();
}

std::string SystemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which LocalFree releases
    // below; inserts are ignored because no arguments are passed.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    // Trailing line ends, spaces and full stops are trimmed: "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' ||
                              words.back() == L'.'))
        words.pop_back();
    if (words.empty()) return "system error " + std::to_string(error);
    // Some messages run over more than one line: one line here.
    for (wchar_t& c : words)
        if (c < L' ') c = L' ';
    return WideToUtf8(words) + " (error " + std::to_string(error) + ")";
}

// This and Utf8ToWide use the two-call pattern, sizing first and then filling; a conversion that
// fails yields an empty string.
std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    if (length <= 0) return std::string();
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}
