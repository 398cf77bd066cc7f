// What the module must do with an aircraft's WAV file, worked out from the
// file's bytes alone by the sound model's WAV rules, apart from the loader,
// so that the two can be held against each other.
#pragma once

#include <stdint.h>

#include <string>

#include "wave_rules.h"

struct WaveVerdict {
    bool deviceAsked = false;  // the file passes the loader: the device is asked for a buffer
    bool accepted = false;     // the device takes it too: the slot ends with a filled buffer
    std::string data;          // the data chunk's bytes, which the buffer must hold
    uint16_t blockAlign = 0;   // the device rounds the buffer up to whole blocks
    uint32_t bytesPerSecond = 0;
    WaveReason reason = WaveLoads;
    std::string why;           // the rule that refused it, in short
};

// `bytes` of a file in the slot's place; `isFile` false for a folder there.
WaveVerdict JudgeWaveFile(const std::string& bytes, bool isFile = true);
