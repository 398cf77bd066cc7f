/*
 * Derives per-slot lookups from the slot table's X-macro: each slot's variable by row, and the
 * list of distinct sound files along with each row's place in it. It also makes the Sound folder
 * tree that the files are expected in.
 */
#include "cockpit_sound_files.h"

#include <windows.h>

#define SLOT_VARIABLE(variable, file) variable,
// SOUND_SLOTS expands SLOT_VARIABLE once per slot, keeping only the variable argument.
const char* const SlotVars[16] = {SOUND_SLOTS(SLOT_VARIABLE)};
#undef SLOT_VARIABLE

const std::vector<std::string>& SoundFiles() {
    // Built once, on first use. The duplicate check runs over the kept files, so a file shared by
    // two rows keeps the place of its first row.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> distinct;
        for (const SoundSlotFile& slot : SoundSlotFiles) {
            bool seen = false;
            for (const std::string& file : distinct) seen = seen || file == slot.file;
            if (!seen) distinct.push_back(slot.file);
        }
        return distinct;
    }();
    return files;
}

int FileOfRow(int row) {
    const std::vector<std::string>& files = SoundFiles();
    // Rows count from 1. Two rows that name the same file return the same index.
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i] == SoundSlotFiles[row - 1].file) return static_cast<int>(i);
    return -1;
}

void MakeSoundFolders() {
    // The parent must exist first, because CreateDirectoryA makes only the last folder of a path.
    // A folder that already exists makes the call fail, which is ignored here.
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
}
