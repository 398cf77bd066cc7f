// The recorder module loaded into the headless host, working in a scratch
// folder of its own as the host's current folder, with the panel's click
// points and the aircraft texts that the log's header carries.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gauge_panel.h"
#include "headless_host.h"
#include "test_paths.h"

extern const char* const RecorderFile;  // "Quillet.gau"
extern const char* const LogName;       // "Key_Events_Sent.log"

// Points of the panel, in gauge pixels.
const int LampX = 30, LampY = 35;        // inside the lamp's click area
const int ResetX = 100, ResetY = 35;     // inside the "RST" click area
const int ReadoutX = 60, ReadoutY = 65;  // over the readout

// The header and trailer lines for the aircraft texts the fixture sets.
extern const char* const Header;   // "\r\n Test Twin \tQ7T2 \tN707QT \r\n"
extern const char* const Trailer;  // " Unloading Test Twin \tQ7T2 \tN707QT \r\n"

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the module and finds "keyquill" (SetUp does it once).
    void Load();
    void Unload();
    // A key event at a time stamp (token 1).
    void Event(uint32_t id, int32_t value, double timeStamp = 0);
    void ClickLamp() { headless::ClickAt(gauge, LampX, LampY); }
    void ClickReset() { headless::ClickAt(gauge, ResetX, ResetY); }
    void Message(int32_t message) { headless::SendServiceMessage(gauge, message); }

    std::string LogPath() const { return folder + "\\" + LogName; }
    std::string Log() const { return ReadFileBytes(LogPath()); }
    // Makes the log impossible to open (a folder of its name), and possible again.
    void BlockLog();
    void UnblockLog();

    std::string folder;
    std::string previousFolder;
    headless::Module module;
    GaugeRecord* gauge = nullptr;
};

// The record line of one event as the log holds it.
std::string RecordLine(double timeStamp, const std::string& name, int32_t value);

// The small file system that full_disk.sh mounts, as a Windows path; empty
// when none is mounted.
std::string FullDiskFolder();
// Fills the disk with one file at path, then gives back roomLeft bytes of it.
bool FillDisk(const std::string& path, unsigned long roomLeft);
