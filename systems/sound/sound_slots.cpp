// The sixteen cockpit sounds, in the order every pass walks them, and the one
// device they all play through.
#include "sound_player.h"

#define SOUND_SLOT(name, path) {name, -1, 0, 0, nullptr, path}

SoundSlot SoundSlots[17] = {
    SOUND_SLOT("Sound toggle switch", "Sound\\Q7T2_Sound\\toggle_switch.wav"),
    SOUND_SLOT("Sound round switch", "Sound\\Q7T2_Sound\\round_switch.wav"),
    SOUND_SLOT("Sound round switch off", "Sound\\Q7T2_Sound\\round_switch_off.wav"),
    SOUND_SLOT("Sound knob", "Sound\\Q7T2_Sound\\knob.wav"),
    SOUND_SLOT("Sound button", "Sound\\Q7T2_Sound\\button.wav"),
    SOUND_SLOT("Sound latch", "Sound\\Q7T2_Sound\\latch.wav"),
    SOUND_SLOT("Sound click", "Sound\\Q7T2_Sound\\click.wav"),
    SOUND_SLOT("Sound springloaded", "Sound\\Q7T2_Sound\\springloaded.wav"),
    SOUND_SLOT("Sound round button", "Sound\\Q7T2_Sound\\round_button.wav"),
    SOUND_SLOT("Sound lever", "Sound\\Q7T2_Sound\\lever.wav"),
    SOUND_SLOT("Sound wiper", "Sound\\Q7T2_Sound\\wiper.wav"),
    SOUND_SLOT("Sound fire alert", "Sound\\Q7T2_Sound\\fire_warn.wav"),
    // Both primers load the same file, each into a buffer of its own, so
    // the two can sound together.
    SOUND_SLOT("Sound primer:1", "Sound\\Q7T2_Sound\\vt9_primer.wav"),
    SOUND_SLOT("Sound primer:2", "Sound\\Q7T2_Sound\\vt9_primer.wav"),
    SOUND_SLOT("Sound window slide", "Sound\\canopy_slide.wav"),
    SOUND_SLOT("Sound wind", "Sound\\wind3.wav"),
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

IDirectSound* SoundDevice;
