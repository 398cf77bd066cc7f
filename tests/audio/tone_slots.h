// The sound files the audio test writes for the sixteen slots: each a sine of
// a frequency of its own, so that every sound can be told apart in a
// recording; one slot's file changes frequency half way.
#pragma once

#include <string>
#include <vector>

const int SampleRate = 48000;

struct SlotSound {
    const char* varName;
    const char* wavePath;
    int frequency;        // Hz, multiples of 100
    int lengthMs;
    int secondFrequency;  // 0, or the frequency of the file's second half
};

extern const SlotSound Sounds[16];

// The slot of a variable; stops the program for an unknown name.
const SlotSound& Sound(const std::string& varName);
// The whole WAV file of a slot.
std::string ToneFile(const SlotSound& sound);
// Every frequency some file holds.
std::vector<int> AllFrequencies();
