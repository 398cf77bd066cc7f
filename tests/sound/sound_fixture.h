// A panel that uses the cockpit sounds: a scratch folder holding the
// aircraft's "Sound" files as the current folder, the systems module loaded
// with its DSOUND.dll fake, the multimedia file calls watched, a matching
// aircraft and one "Main" gauge. Every test ends with the shut-down message,
// after which each sound buffer and the device must be released exactly
// once and no file may be left open.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <dsound.h>

#include <string>

#include "fake_dsound_access.h"
#include "headless_host.h"
#include "mmio_hooks.h"
#include "sound_slot_files.h"

// Row numbers of the slots (from 1), which are also the numbers of their
// buffers when every file loads at start-up.
enum SlotRow {
    ToggleSwitch = 1,
    RoundButton = 9,
    Lever = 10,
    Wiper = 11,
    FireAlert = 12,
    Primer1 = 13,
    Primer2 = 14,
    WindowSlide = 15,
    Wind = 16,
};


// Samples of the file the fixture writes for a slot row; the two primers
// share one file.
std::string SamplesOfRow(int row);
// The fixture's files play 8000 bytes a second.
const int BytesPerMillisecond = 8;

class SoundPanel : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces or removes one of the aircraft's files (path as the slot
    // table names it).
    void WriteSoundFile(const std::string& wavePath, const std::string& bytes);
    void RemoveSoundFile(const std::string& wavePath);

    // Loads the module, watches its file calls and creates "Main".
    void LoadPanel();
    // One update message: the first starts the module and runs a pass.
    void Pass();
    // Sets a slot variable, then one pass.
    void PassWith(const std::string& varName, double value);
    void ShutDown();
    // Shuts down and unloads a loaded panel and forgets the host's state, so
    // that the next LoadPanel starts afresh.
    void ClosePanel();

    std::string folder;
    std::string previousFolder;
    headless::Module module;
    GaugeRecord* main = nullptr;
    bool shutDown = false;
};

// Buffer numbers of the successful CreateSoundBuffer calls, in order.
std::vector<int> CreatedBuffers();
