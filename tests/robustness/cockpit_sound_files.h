// The sixteen sound slots of the systems module as a panel sees them: the
// variable that drives each and the file it loads (rows 13 and 14 share one).
#pragma once

extern const char* const SlotVars[16];
// The fifteen distinct files, in the order of the rows that first name them.
extern const char* const SoundFiles[15];
// Index into SoundFiles of a row's file (rows from 1).
int FileOfRow(int row);
// Makes the "Sound" folders under the current folder.
void MakeSoundFolders();
