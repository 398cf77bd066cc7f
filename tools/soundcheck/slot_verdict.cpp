/*
 * Judges one sound slot by merging the module's outcome for it with soundcheck's own reading of
 * the file. A slot counts as loaded only when the module filled a buffer and still holds it. Its
 * format and length then come from the module's call, and any complaint from the reading becomes
 * "unexplained". Otherwise the first matching case gives the reason: never opened, an open only
 * the module failed, the file's own fault (with a nearest-name hint when it is missing), a refused
 * buffer, or unexplained. The path, ANSI and PCM-warning helpers are also used on their own.
 */
#include "slot_verdict.h"

#include <windows.h>
#include <mmreg.h>

#include <cstdio>

#include "nearest_file.h"
#include "text_output.h"

namespace {

// By rate and block alignment, as the device plays it; the header's average
// bytes per second may be wrong without harm.
double Seconds(const WaveFormat& format, DWORD bytes) {
    // For example, 22050 samples per second with a block alignment of 4 gives 88200 bytes per
    // second, so 176400 bytes last 2.0 s. A zero rate or alignment yields 0 instead of a division
    // by zero.
    double perSecond = static_cast<double>(format.samplesPerSecond) * format.blockAlign;
    return perSecond > 0 ? bytes / perSecond : 0.0;
}

std::wstring Widened(const char* text) {
    std::wstring wide;
    // Each byte becomes one wide character by its unsigned value, with no code page, so a byte
    // above 127 maps to U+0080 through U+00FF.
    for (const char* c = text; *c; ++c) wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return wide;
}

// The last part of a path, and all before it.
std::wstring LastPart(const std::wstring& path) {
    // Only the backslash splits, so a path written with forward slashes is one single part.
    size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring FolderPart(const std::wstring& path) {
    size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A missing file, with the file or folder most likely meant in its place.
std::string MissingReason(const std::wstring& file, NearestName* nearest) {
    // For "Sound\engine.wav" the folder is "Sound". If that is not a folder, the reason names the
    // folder rather than the file.
    const std::wstring folder = FolderPart(file);
    std::string reason = !folder.empty() && !IsFolder(folder) ? "the folder " + WideToUtf8(folder) + " is missing"
                                                              : std::string("the file is missing");
    *nearest = FindNearestName(file);
    if (nearest->path.empty()) return reason;
    const std::string there = WideToUtf8(nearest->path);
    // A folder found as the nearest match is to be renamed to the missing folder's last part, for
    // example to "Sound".
    if (nearest->folder) return reason + "; " + there + " is there: rename it to " + WideToUtf8(LastPart(folder));
    if (nearest->otherFolder) {
        // A distance of 0 between the last parts means the names already match, so only a move is
        // asked for.
        bool sameName = NameDistance(LastPart(nearest->path), LastPart(file), 0) == 0;
        return reason + "; " + there + " is there, in the other sound folder: " +
               (sameName ? "move it to " : "move and rename it to ") + WideToUtf8(file);
    }
    return reason + "; " + there + " is there: rename it to " + WideToUtf8(LastPart(file));
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
    // The first call, with no buffer, returns the size needed including the terminator. The second
    // returns the length without it, so the resize drops the trailing null.
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
    full.resize(length);
    return full;
}

bool AnsiCanWrite(const std::wstring& path) {
    // Under a UTF-8 ANSI code page any path can be written, so no conversion is tried.
    if (path.empty() || GetACP() == CP_UTF8) return true;
    BOOL lossy = FALSE;
    // WC_NO_BEST_FIT_CHARS keeps look-alike characters from standing in, so `lossy` is set for any
    // character with no exact form in the code page.
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), nullptr,
                                     0, nullptr, &lossy);
    return length > 0 && !lossy;
}

std::string FormatWarning(const WaveFormat& format) {
    // Only PCM-tagged formats are doubted; any other tag returns empty.
    if (format.tag != WAVE_FORMAT_PCM) return std::string();
    const bool bitsDefined = format.bitsPerSample == 8 || format.bitsPerSample == 16;
    const bool channelsDefined = format.channels == 1 || format.channels == 2;
    // 16-bit stereo returns empty. 24-bit stereo names "24 bits", and 24-bit with 6 channels names
    // both.
    if (bitsDefined && channelsDefined) return std::string();
    char what[80];
    if (!bitsDefined && !channelsDefined)
        std::snprintf(what, sizeof what, "%u bits and %u channels", format.bitsPerSample, format.channels);
    else if (!bitsDefined)
        std::snprintf(what, sizeof what, "%u bits", format.bitsPerSample);
    else
        std::snprintf(what, sizeof what, "%u channels", format.channels);
    return std::string("plain PCM with ") + what +
           ": Wine's DirectSound takes it, but an older Windows may refuse it, as the PCM tag is defined for 8 "
           "or 16 bits and 1 or 2 channels only (wider formats take the extensible form, which the module "
           "refuses): save it as 16-bit PCM, mono or stereo";
}

// The module's outcome for the slot and the tool's reading of the file,
// merged into one verdict and reason.
SlotReport JudgeSlot(const SoundSlotFile& slot, const SlotOutcome* outcome) {
    SlotReport report;
    report.variable = slot.variable;
    report.file = slot.file;
    const std::wstring file = Widened(slot.file);
    WaveReading reading = ReadWave(file);
    // A buffer filled and then released, or held but never unlocked, counts as silent.
    report.loaded = outcome && outcome->alive && outcome->filled;
    if (report.loaded) {
        report.format = outcome->format;
        report.seconds = Seconds(outcome->format, outcome->bytes);
        if (!reading.reason.empty())
            report.reason = "unexplained: the module loaded it, but " + reading.reason;
        else
            report.warning = FormatWarning(outcome->format);
        return report;
    }
    // With no format from the module, the file's own format and length are shown where the reader
    // found them.
    if (reading.formatRead) {
        report.format = reading.format;
        if (reading.dataFound) report.seconds = Seconds(reading.format, reading.dataBytes);
    }
    // Order matters. If soundcheck opened the file but the module could not, the file is not at
    // fault, so that case comes before the file's own reasons.
    if (!outcome) {
        report.reason = "unexplained: the module never opened the file";
    } else if (!outcome->opened && reading.opened) {
        // soundcheck opens the file by its wide path; the module cannot.
        std::wstring full = FullPath(file);
        if (!AnsiCanWrite(full))
            report.reason = "the module cannot open it: its path " + WideToUtf8(full) +
                            " has characters that the system's ANSI code page (" + std::to_string(GetACP()) +
                            ") cannot write, and the module opens its sounds by ANSI paths";
        else
            report.reason = "unexplained: the module could not open the file (" +
                            (outcome->openError ? SystemErrorText(outcome->openError) : std::string("no reason given")) +
                            "), but soundcheck can";
    } else if (!reading.reason.empty()) {
        // A missing file's plain reason is replaced with one that may name a missing folder and
        // the nearest file that is there.
        report.reason = reading.reason;
        if (reading.missing) {
            NearestName nearest;
            report.reason = MissingReason(file, &nearest);
            report.nearest = WideToUtf8(nearest.path);
        }
    } else if (outcome->bufferAsked && outcome->createResult != 0) {
        // 80 characters hold the fixed text and eight hex digits.
        char text[80];
        std::snprintf(text, sizeof text, "unexplained: the sound device refused the buffer (0x%08lX)",
                      static_cast<unsigned long>(outcome->createResult));
        report.reason = text;
    } else {
        // Reached when the file reads cleanly and CreateSoundBuffer was either not called or
        // succeeded, yet no buffer was both filled and held.
        report.reason = "unexplained: the file reads as good PCM, but the module has no sound for it";
    }
    return report;
}
