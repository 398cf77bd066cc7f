#include "tone_slots.h"

#include <stdint.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "wave_builder.h"

// Rows 13 and 14 share a file, so they share a frequency.
const SlotSound Sounds[16] = {
    {"Sound toggle switch", "Sound\\Q7T2_Sound\\toggle_switch.wav", 400, 200, 0},
    {"Sound round switch", "Sound\\Q7T2_Sound\\round_switch.wav", 800, 200, 0},
    {"Sound round switch off", "Sound\\Q7T2_Sound\\round_switch_off.wav", 1200, 200, 0},
    {"Sound knob", "Sound\\Q7T2_Sound\\knob.wav", 1600, 600, 0},
    {"Sound button", "Sound\\Q7T2_Sound\\button.wav", 2000, 200, 0},
    {"Sound latch", "Sound\\Q7T2_Sound\\latch.wav", 2400, 200, 0},
    {"Sound click", "Sound\\Q7T2_Sound\\click.wav", 2800, 200, 0},
    {"Sound springloaded", "Sound\\Q7T2_Sound\\springloaded.wav", 3200, 200, 0},
    {"Sound round button", "Sound\\Q7T2_Sound\\round_button.wav", 3600, 200, 0},
    {"Sound lever", "Sound\\Q7T2_Sound\\lever.wav", 4000, 400, 0},
    {"Sound wiper", "Sound\\Q7T2_Sound\\wiper.wav", 4400, 1000, 6800},
    {"Sound fire alert", "Sound\\Q7T2_Sound\\fire_warn.wav", 4800, 400, 0},
    {"Sound primer:1", "Sound\\Q7T2_Sound\\vt9_primer.wav", 5200, 300, 0},
    {"Sound primer:2", "Sound\\Q7T2_Sound\\vt9_primer.wav", 5200, 300, 0},
    {"Sound window slide", "Sound\\canopy_slide.wav", 6000, 300, 0},
    {"Sound wind", "Sound\\wind3.wav", 6400, 300, 0},
};

const SlotSound& Sound(const std::string& varName) {
    for (const SlotSound& sound : Sounds)
        if (varName == sound.varName) return sound;
    std::fprintf(stderr, "no slot %s\n", varName.c_str());
    std::exit(2);
}

// A sine of amplitude one half, 16-bit mono at 48000 Hz.
std::string ToneFile(const SlotSound& sound) {
    int frames = sound.lengthMs * SampleRate / 1000;
    std::string samples;
    for (int i = 0; i < frames; ++i) {
        int frequency = sound.secondFrequency && i >= frames / 2 ? sound.secondFrequency : sound.frequency;
        double value = 0.5 * std::sin(2 * 3.14159265358979323846 * frequency * i / SampleRate);
        int16_t sample = static_cast<int16_t>(std::lround(value * 32767));
        samples += wave::U16(static_cast<uint16_t>(sample));
    }
    return wave::PcmFile(samples, wave::FormatFields(1, 1, SampleRate, 16));
}

std::vector<int> AllFrequencies() {
    std::vector<int> all;
    for (const SlotSound& sound : Sounds) {
        for (int frequency : {sound.frequency, sound.secondFrequency}) {
            bool known = frequency == 0;
            for (int seen : all) known = known || seen == frequency;
            if (!known) all.push_back(frequency);
        }
    }
    return all;
}

