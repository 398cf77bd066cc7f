// The sixteen sound slots of the systems module as a panel sees them: the
// variable that drives each and the file it loads (rows 13 and 14 share
// one), from the slot table.
#pragma once

#include <string>
#include <vector>

#include "sound_slot_files.h"

// The slots' variables, by row - 1.
extern const char* const SlotVars[16];
// The distinct files, in the order of the rows that first name them.
const std::vector<std::string>& SoundFiles();
// Index into SoundFiles() of a row's file (rows from 1).
int FileOfRow(int row);
// Makes the "Sound" folders under the current folder.
void MakeSoundFolders();
