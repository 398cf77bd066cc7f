// Finding a panel.cfg's FILE!GAUGE as the simulator does: in the aircraft's
// panel folder first, then in the simulator's Gauges folder; in each, a
// compiled FILE.gau or FILE.dll, or GAUGE.xml in a folder FILE or in a
// cabinet FILE.cab.
#pragma once

#include <string>
#include <vector>

namespace panelcheck {

struct GaugePlace {
    enum Kind { NotFound, Compiled, Folder, Cabinet } kind = NotFound;
    std::wstring path;    // the compiled file, the XML file, or the cabinet
    std::string member;   // Cabinet: GAUGE.xml
    std::string shown;    // how the finding names it (UTF-8)
    bool bothFolderAndCabinet = false;  // the same place also has the other form
    std::vector<std::string> looked;    // NotFound: the places tried
};

struct SearchFolders {
    std::wstring panel;        // the panel folder of the panel.cfg
    std::string panelShown;    // as findings name it
    std::wstring gauges;       // "" when none was given
    std::string gaugesShown;
};

GaugePlace FindGauge(const SearchFolders& folders, const std::string& file, const std::string& gauge);
// The content of a found XML gauge; false when it cannot be read.
bool ReadGaugeBytes(const GaugePlace& place, std::string* bytes, std::string* why);
bool SamePlace(const GaugePlace& a, const GaugePlace& b);

}  // namespace panelcheck
