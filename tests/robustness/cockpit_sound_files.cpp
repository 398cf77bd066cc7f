#include "cockpit_sound_files.h"

#include <windows.h>

const char* const SlotVars[16] = {
    "Sound toggle switch", "Sound round switch", "Sound round switch off", "Sound knob",
    "Sound button",        "Sound latch",        "Sound click",            "Sound springloaded",
    "Sound round button",  "Sound lever",        "Sound wiper",            "Sound fire alert",
    "Sound primer:1",      "Sound primer:2",     "Sound window slide",     "Sound wind",
};

const char* const SoundFiles[15] = {
    "Sound\\Q7T2_Sound\\toggle_switch.wav", "Sound\\Q7T2_Sound\\round_switch.wav",
    "Sound\\Q7T2_Sound\\round_switch_off.wav", "Sound\\Q7T2_Sound\\knob.wav",
    "Sound\\Q7T2_Sound\\button.wav",        "Sound\\Q7T2_Sound\\latch.wav",
    "Sound\\Q7T2_Sound\\click.wav",         "Sound\\Q7T2_Sound\\springloaded.wav",
    "Sound\\Q7T2_Sound\\round_button.wav",  "Sound\\Q7T2_Sound\\lever.wav",
    "Sound\\Q7T2_Sound\\wiper.wav",         "Sound\\Q7T2_Sound\\fire_warn.wav",
    "Sound\\Q7T2_Sound\\vt9_primer.wav",    "Sound\\canopy_slide.wav",
    "Sound\\wind3.wav",
};

int FileOfRow(int row) { return row < 14 ? row - 1 : row - 2; }

void MakeSoundFolders() {
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
}
