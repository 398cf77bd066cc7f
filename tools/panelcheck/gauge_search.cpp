/*
 * Finds the file that a panel.cfg's FILE and GAUGE name, in the panel folder and then in the
 * gauges folder if one was given, and later reads its content. In each folder SearchOne tries
 * FILE.gau, then FILE.dll, then GAUGE.xml in a folder FILE, then that member in FILE.cab.
 * FindGauge keeps the first hit. ReadGaugeBytes reads the file, or extracts the member from the
 * cabinet again. SamePlace compares two results by kind, path and member after Lower.
 */
#include "gauge_search.h"

#include <windows.h>

#include <cstdio>

#include "cabinet_reading.h"
#include "findings.h"
#include "text_matching.h"

namespace panelcheck {
namespace {

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Only whether the cabinet lists the member; its bytes are read when needed.
bool CabinetHolds(const std::wstring& cabinet, const std::string& member) {
    std::string bytes;
    // The whole member is extracted into a local string that is then dropped.
    return ReadCabinetMember(cabinet, member, &bytes) == CabinetRead::Found;
}

bool SearchOne(const std::wstring& base, const std::string& shownBase, const std::string& file,
               const std::string& gauge, GaugePlace* place) {
    std::wstring stem = base + L"\\" + Wide(file);
    std::string shownStem = shownBase + "\\" + file;
    // Compiled forms win: when both FILE.gau and FILE\GAUGE.xml exist, the .gau is returned.
    for (const char* extension : {".gau", ".dll"}) {
        if (IsFile(stem + Wide(extension))) {
            place->kind = GaugePlace::Compiled;
            place->path = stem + Wide(extension);
            place->shown = shownStem + extension;
            return true;
        }
    }
    std::string member = gauge + ".xml";
    std::wstring xml = stem + L"\\" + Wide(member);
    // Both forms are checked before one is chosen, so that when the folder wins, the result still
    // records that FILE.cab also holds the member.
    bool inFolder = IsFolder(stem) && IsFile(xml);
    bool inCabinet = IsFile(stem + L".cab") && CabinetHolds(stem + L".cab", member);
    if (inFolder) {
        place->kind = GaugePlace::Folder;
        place->path = xml;
        place->shown = shownStem + "\\" + member;
        place->bothFolderAndCabinet = inCabinet;
        return true;
    }
    if (inCabinet) {
        place->kind = GaugePlace::Cabinet;
        place->path = stem + L".cab";
        place->member = member;
        place->shown = shownStem + ".cab\\" + member;
        return true;
    }
    // Appended, not assigned: a miss in the panel folder and then in the gauges folder leaves six
    // entries.
    place->looked.push_back(shownStem + ".gau (or .dll)");
    place->looked.push_back(shownStem + "\\" + member);
    place->looked.push_back(shownStem + ".cab");
    return false;
}

}  // namespace

GaugePlace FindGauge(const SearchFolders& folders, const std::string& file, const std::string& gauge) {
    GaugePlace place;
    if (SearchOne(folders.panel, folders.panelShown, file, gauge, &place)) return place;
    // The same place is passed to both searches, so its looked list gathers the misses of both
    // folders.
    if (!folders.gauges.empty() && SearchOne(folders.gauges, folders.gaugesShown, file, gauge, &place)) return place;
    place.kind = GaugePlace::NotFound;
    return place;
}

bool ReadGaugeBytes(const GaugePlace& place, std::string* bytes, std::string* why) {
    bytes->clear();
    if (place.kind == GaugePlace::Cabinet) {
        switch (ReadCabinetMember(place.path, place.member, bytes)) {
            case CabinetRead::Found: return true;
            // The cabinet is opened anew here, so a file that changed after FindGauge gives one of
            // these reasons.
            case CabinetRead::NotInCabinet: *why = "the cabinet no longer holds " + place.member; return false;
            case CabinetRead::NotACabinet: *why = "not a cabinet file"; return false;
            default: *why = "the cabinet cannot be read"; return false;
        }
    }
    FILE* file = _wfopen(place.path.c_str(), L"rb");
    if (!file) {
        *why = "the file cannot be opened";
        return false;
    }
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) *why = "the file cannot be read";
    return !failed;
}

bool SamePlace(const GaugePlace& a, const GaugePlace& b) {
    // Lower puts both sides in lower case, so C:\A\x.xml and c:\a\X.XML count as the same place.
    return a.kind == b.kind && Lower(Utf8(a.path)) == Lower(Utf8(b.path)) && Lower(a.member) == Lower(b.member);
}

}  // namespace panelcheck
