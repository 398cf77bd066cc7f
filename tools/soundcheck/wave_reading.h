// soundcheck's reading of a sound file, independent of the module: the WAV
// rules of the sound model name the first thing that would keep the sound
// silent, from the file's chunk headers and format alone. A file that cannot
// be opened gets the system's reason, which is not always that it is missing.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

#include "device_rules.h"

struct WaveReading {
    bool opened = false;       // soundcheck could open it
    bool missing = false;      // there is nothing of that name
    bool formatRead = false;   // the 16 bytes of "fmt " were there
    WaveFormat format;
    bool dataFound = false;
    uint32_t dataBytes = 0;    // as the "data" chunk declares
    std::string reason;        // empty: the device would get this format and these bytes
};

// Reads `path` (relative to the current folder, as the module does).
WaveReading ReadWave(const std::wstring& path);

// Why a file cannot be opened, from the system's error: a folder in its
// place, nothing there, or the system's words.
std::string OpenFailureReason(const std::wstring& path, DWORD error, bool* missing);
