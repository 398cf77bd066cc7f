#include "nearest_file.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "sound_slot_files.h"

namespace {

// The module's two sound folders: a slot's file lies in one of them, and a
// file put into the other by mistake is the commonest slip after a typo.
const wchar_t* const SoundFolders[] = {L"Sound\\Q7T2_Sound", L"Sound"};

// How far a name may be from the one asked for and still be meant: a
// quarter of its length, at least two edits.
unsigned Tolerance(const std::wstring& name) { return std::max<unsigned>(2, static_cast<unsigned>(name.size() / 4)); }

std::wstring Folded(const std::wstring& text) {
    std::wstring folded = text;
    if (!folded.empty()) CharLowerBuffW(&folded[0], static_cast<DWORD>(folded.size()));
    return folded;
}

std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() ? name : folder + L"\\" + name;
}

std::wstring LastPart(const std::wstring& path) {
    const size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// A file the module asks for by that name is another slot's, not a
// misnamed one.
bool IsSlotFile(const std::wstring& foldedPath) {
    for (const SoundSlotFile& slot : SoundSlotFiles) {
        std::wstring file;
        for (const char* c = slot.file; *c; ++c) file += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        if (Folded(file) == foldedPath) return true;
    }
    return false;
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.empty() ? L"." : path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct Candidate {
    NearestName name;
    unsigned distance = ~0u;
};

// The entry of `folder` nearest to `name` (files, or folders when
// `folders`), if it is nearer than `best`; `skipSame` leaves out an entry
// of the very name asked for.
void Search(const std::wstring& folder, const std::wstring& name, bool folders, bool otherFolder, bool skipSame,
            Candidate* best) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Joined(folder, L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    const std::wstring wanted = Folded(name);
    const unsigned tolerance = Tolerance(name);
    do {
        const std::wstring found = entry.cFileName;
        if (found == L"." || found == L"..") continue;
        if (((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folders) continue;
        const std::wstring folded = Folded(found);
        if (skipSame && folded == wanted) continue;
        const unsigned limit = std::min(tolerance, best->distance);
        // A name that only adds to the one asked for ("knob.wav.wav", from a
        // hidden extension) is meant however much it adds, but counts as the
        // farthest that is still near.
        const bool extended = folded.compare(0, wanted.size(), wanted) == 0;
        const unsigned distance = extended ? tolerance : NameDistance(wanted, folded, limit);
        if (distance > limit) continue;
        const std::wstring path = Joined(folder, found);
        if (!folders && IsSlotFile(Folded(path))) continue;
        // Equally near: the slot's own folder first, then the name that sorts first.
        bool better = distance < best->distance || (!otherFolder && best->name.otherFolder) ||
                      (otherFolder == best->name.otherFolder && path < best->name.path);
        if (!better) continue;
        best->distance = distance;
        best->name.path = path;
        best->name.folder = folders;
        best->name.otherFolder = otherFolder;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

}  // namespace

unsigned NameDistance(const std::wstring& a, const std::wstring& b, unsigned limit) {
    const size_t longer = std::max(a.size(), b.size()), shorter = std::min(a.size(), b.size());
    if (longer - shorter > limit) return limit + 1;
    const std::wstring x = Folded(a), y = Folded(b);
    // Two rows of the edit table; once a whole row is beyond the limit, so
    // is the end.
    std::vector<unsigned> previous(y.size() + 1), current(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) previous[j] = static_cast<unsigned>(j);
    for (size_t i = 1; i <= x.size(); ++i) {
        current[0] = static_cast<unsigned>(i);
        unsigned rowBest = current[0];
        for (size_t j = 1; j <= y.size(); ++j) {
            unsigned replace = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            rowBest = std::min(rowBest, current[j]);
        }
        if (rowBest > limit) return limit + 1;
        previous.swap(current);
    }
    return std::min(previous[y.size()], limit + 1);
}

NearestName FindNearestFolder(const std::wstring& folder) {
    const size_t cut = folder.find_last_of(L'\\');
    const std::wstring parent = cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
    Candidate best;
    if (IsFolder(parent)) Search(parent, LastPart(folder), true, false, false, &best);
    return best.name;
}

NearestName FindNearestName(const std::wstring& file) {
    const size_t cut = file.find_last_of(L'\\');
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : file.substr(0, cut);
    const std::wstring name = file.substr(cut == std::wstring::npos ? 0 : cut + 1);
    Candidate best;
    if (IsFolder(folder))
        Search(folder, name, false, false, true, &best);
    else
        best.name = FindNearestFolder(folder);  // the folder itself is missing: a folder of a name near it is meant
    if (!best.name.path.empty()) best.distance = NameDistance(LastPart(best.name.path), LastPart(folder), ~0u - 1);
    bool inSoundFolder = false;
    for (const wchar_t* own : SoundFolders) inSoundFolder = inSoundFolder || Folded(own) == Folded(folder);
    for (const wchar_t* other : SoundFolders)
        if (inSoundFolder && Folded(other) != Folded(folder) && IsFolder(other))
            Search(other, name, false, true, false, &best);
    return best.name;
}
