/*
 * Holds the sixteen slot sounds and builds their WAV files. Sound finds a slot by variable name,
 * and ToneFile synthesises that slot's sine from its frequency and length. AllFrequencies gathers
 * every distinct nonzero frequency of the table in first-seen order.
 */
#include "tone_slots.h"

#include <stdint.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sound_slot_files.h"
#include "wave_builder.h"

// By row of the slot table. Rows 13 and 14 share a file, so they share a
// frequency.
const SlotSound Sounds[16] = {
    {SoundSlotFiles[0].variable, SoundSlotFiles[0].file, 400, 200, 0},
    {SoundSlotFiles[1].variable, SoundSlotFiles[1].file, 800, 200, 0},
    {SoundSlotFiles[2].variable, SoundSlotFiles[2].file, 1200, 200, 0},
    {SoundSlotFiles[3].variable, SoundSlotFiles[3].file, 1600, 600, 0},
    {SoundSlotFiles[4].variable, SoundSlotFiles[4].file, 2000, 200, 0},
    {SoundSlotFiles[5].variable, SoundSlotFiles[5].file, 2400, 200, 0},
    {SoundSlotFiles[6].variable, SoundSlotFiles[6].file, 2800, 200, 0},
    {SoundSlotFiles[7].variable, SoundSlotFiles[7].file, 3200, 200, 0},
    {SoundSlotFiles[8].variable, SoundSlotFiles[8].file, 3600, 200, 0},
    {SoundSlotFiles[9].variable, SoundSlotFiles[9].file, 4000, 400, 0},
    {SoundSlotFiles[10].variable, SoundSlotFiles[10].file, 4400, 1000, 6800},
    {SoundSlotFiles[11].variable, SoundSlotFiles[11].file, 4800, 400, 0},
    {SoundSlotFiles[12].variable, SoundSlotFiles[12].file, 5200, 300, 0},
    {SoundSlotFiles[13].variable, SoundSlotFiles[13].file, 5200, 300, 0},
    {SoundSlotFiles[14].variable, SoundSlotFiles[14].file, 6000, 300, 0},
    {SoundSlotFiles[15].variable, SoundSlotFiles[15].file, 6400, 300, 0},
};

// Linear search over the table. An unknown name prints to stderr and exits with status 2, so a
// caller never receives a missing slot.
const SlotSound& Sound(const std::string& varName) {
    for (const SlotSound& sound : Sounds)
        if (varName == sound.varName) return sound;
    std::fprintf(stderr, "no slot %s\n", varName.c_str());
    std::exit(2);
}

// A sine of amplitude one half, 16-bit mono at 48000 Hz.
std::string ToneFile(const SlotSound& sound) {
    // 200 ms gives 9600 frames, and 1000 ms gives 48000.
    int frames = sound.lengthMs * SampleRate / 1000;
    std::string samples;
    for (int i = 0; i < frames; ++i) {
        // With a second frequency the switch comes at frames / 2: 24000 frames, or 500 ms, into
        // the 1000 ms slot. Both frequencies take their phase from the file's first frame.
        int frequency = sound.secondFrequency && i >= frames / 2 ? sound.secondFrequency : sound.frequency;
        double value = 0.5 * std::sin(2 * 3.14159265358979323846 * frequency * i / SampleRate);
        // Rounded to the nearest integer, then handed to U16 as the unsigned bit pattern of the
        // signed sample.
        int16_t sample = static_cast<int16_t>(std::lround(value * 32767));
        samples += wave::U16(static_cast<uint16_t>(sample));
    }
    return wave::PcmFile(samples, wave::FormatFields(1, 1, SampleRate, 16));
}

std::vector<int> AllFrequencies() {
    std::vector<int> all;
    for (const SlotSound& sound : Sounds) {
        // Both columns are scanned. 0 means no second frequency and is skipped, and a repeat such
        // as the second 5200 is added only once.
        for (int frequency : {sound.frequency, sound.secondFrequency}) {
            bool known = frequency == 0;
            for (int seen : all) known = known || seen == frequency;
            if (!known) all.push_back(frequency);
        }
    }
    // This table yields 16 values: the 15 distinct first frequencies, then 6800 after 4400.
    return all;
}

