// The room soundcheck's stand-in device lends the module for the samples it
// copies into a buffer. soundcheck has no use for the sounds, and holding
// them would make its memory grow with the files (a folder of sounds near
// the device's 256 MB limit would not even fit into a 32-bit process). The
// room is address space only: the module's writes land in a few pieces of
// memory that move along with them, each given when the first write reaches
// it and taken back once the writes have moved on. Memory stays the same for
// a sound of any size.
#pragma once

#include "sound_device.h"

SampleSink* SampleWindow();
