/*
 * Reads a wave file by its wide path and sums up what the checker found as a WaveReading. When the
 * file opened, the reason comes from the check. When it did not, the reason comes from the open
 * error, and only a not-found error marks the file missing.
 */
#include "wave_reading.h"

#include "text_output.h"
#include "wave_rules.h"
#include "wave_source.h"

std::string OpenFailureReason(const std::wstring& path, DWORD error, bool* missing) {
    *missing = false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    // A folder at the path is named as such before the error code is looked at, and never counts
    // as missing.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "it is a folder, not a file";
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        *missing = true;
        return "the file is missing";
    }
    return "it cannot be opened: " + SystemErrorText(error);
}

WaveReading ReadWave(const std::wstring& path) {
    FileWaveSource file(path);
    WaveCheck check = CheckWave(file);
    WaveReading reading;
    reading.opened = file.Opened();
    reading.formatRead = check.formatRead;
    reading.format = check.format;
    reading.dataFound = check.dataFound;
    reading.dataBytes = check.dataBytes;
    reading.reason = reading.opened ? WaveReasonText(check) : OpenFailureReason(path, file.OpenError(), &reading.missing);
    return reading;
}
