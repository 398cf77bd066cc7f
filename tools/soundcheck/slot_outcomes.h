// What the module did with each sound file it opened, told from its calls:
// every load of a slot opens the slot's file first, so an open begins the
// outcome that the following device calls belong to. soundcheck watches the
// calls as they happen; a test can replay calls it recorded.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "device_rules.h"
#include "sound_device.h"

// One opened file, in the order opened.
struct SlotOutcome {
    std::string path;         // as the module handed it to the file layer
    bool opened = true;       // the file layer gave the module a handle
    DWORD openError = 0;      // the system's error when it did not
    bool bufferAsked = false; // CreateSoundBuffer was called
    HRESULT createResult = 0;
    WaveFormat format;        // as handed to CreateSoundBuffer
    DWORD bytes = 0;          // buffer bytes asked for
    bool filled = false;      // a buffer was locked and unlocked
    bool alive = false;       // that buffer is held by the module
};

class SlotOutcomeTracker {
public:
    // An open the module asked for, and whether the file layer opened it.
    void FileOpened(const std::string& path, bool opened = true, DWORD error = 0);
    // One finished call on the device or a buffer.
    void DeviceCall(const SoundDeviceCall& call);
    const std::vector<SlotOutcome>& Outcomes() const { return outcomes_; }
    void Clear();

private:
    std::vector<SlotOutcome> outcomes_;
    std::map<int, size_t> bufferSlots_;  // buffer number -> outcome index
};
