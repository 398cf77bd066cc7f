// When a slot's file is missing, the file that is most likely meant: the
// one in the slot's folder, or in the other of the module's two sound
// folders, whose name is the fewest edits away from the name the module asks
// for (toggle-switch.wav for toggle_switch.wav, a .wave extension, a name in
// the wrong folder, a second extension). Letter case does not count: the file system does not
// tell names apart by it. A folder is read entry by entry and only the best
// one is kept, so a folder of any size costs the same memory.
#pragma once

#include <string>

struct NearestName {
    std::wstring path;  // relative to the current folder, as the module names its files; empty: none
    bool folder = false;         // the slot's folder itself is missing, and this folder is meant
    bool otherFolder = false;    // found in the other sound folder
};

// `file` as the module names it ("Sound\\Q7T2_Sound\\toggle_switch.wav"),
// relative to the current folder.
NearestName FindNearestName(const std::wstring& file);
// For a missing folder: the folder beside it whose name is nearest.
NearestName FindNearestFolder(const std::wstring& folder);

// Edits (insertions, deletions, replacements) from one name to another,
// letter case not counted; stops counting at `limit` + 1.
unsigned NameDistance(const std::wstring& a, const std::wstring& b, unsigned limit);
