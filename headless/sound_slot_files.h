// The systems module's sixteen sound slots in its own order: the variable a
// panel script writes and the file the slot plays, relative to the
// simulator's folder. One table for the demo, the tools, the benchmark and
// the tests; the module keeps its own, which the tests check against this.
#pragma once

struct SoundSlotFile {
    const char* variable;
    const char* file;
};

const SoundSlotFile SoundSlotFiles[16] = {
    {"Sound toggle switch", "Sound\\Q7T2_Sound\\toggle_switch.wav"},
    {"Sound round switch", "Sound\\Q7T2_Sound\\round_switch.wav"},
    {"Sound round switch off", "Sound\\Q7T2_Sound\\round_switch_off.wav"},
    {"Sound knob", "Sound\\Q7T2_Sound\\knob.wav"},
    {"Sound button", "Sound\\Q7T2_Sound\\button.wav"},
    {"Sound latch", "Sound\\Q7T2_Sound\\latch.wav"},
    {"Sound click", "Sound\\Q7T2_Sound\\click.wav"},
    {"Sound springloaded", "Sound\\Q7T2_Sound\\springloaded.wav"},
    {"Sound round button", "Sound\\Q7T2_Sound\\round_button.wav"},
    {"Sound lever", "Sound\\Q7T2_Sound\\lever.wav"},
    {"Sound wiper", "Sound\\Q7T2_Sound\\wiper.wav"},
    {"Sound fire alert", "Sound\\Q7T2_Sound\\fire_warn.wav"},
    {"Sound primer:1", "Sound\\Q7T2_Sound\\vt9_primer.wav"},
    {"Sound primer:2", "Sound\\Q7T2_Sound\\vt9_primer.wav"},
    {"Sound window slide", "Sound\\canopy_slide.wav"},
    {"Sound wind", "Sound\\wind3.wav"},
};
