// What soundcheck's DirectSound stand-in takes and refuses when a sound
// buffer is made, shared with the tool's own reading of a file so that the
// reason it prints is the rule that refused the buffer. The rules are the
// DSOUND fake's (buffer_rules.h), which answers as Wine's own DirectSound.
#pragma once

#include <windows.h>

#include <string>

#include "wave_reading.h"

// Empty when a buffer of `bytes` bytes in `format` is taken; otherwise the
// broken rule in words.
std::string DeviceRefusal(const WaveFormat& format, DWORD bytes);
// The result code the stand-in answers for that refusal (0 when taken).
HRESULT DeviceRefusalCode(const WaveFormat& format, DWORD bytes);
