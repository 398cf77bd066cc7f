// The gauge lines of a panel.cfg, read one line at a time:
// gaugeNN=FILE!GAUGE, x, y[, w, h[, parameter]] in [WindowNN] and
// [VcockpitNN] sections.
#pragma once

#include <functional>
#include <string>

namespace panelcheck {

struct PanelEntry {
    enum Kind { Section, Gauge } kind = Section;
    int line = 0;
    std::string section;  // Section: its name; Gauge: the section it is in
    // Gauge only:
    std::string key;      // "gauge02"
    std::string file, gauge;  // "Varnek_Q7T2", "TrafficInfo"; empty when the line is not FILE!GAUGE
    bool hasParameter = false;
    std::string parameter;    // as written, blanks around it trimmed
    std::string value;        // everything after '='
};

// Calls `visit` for each section that holds gauges and each gauge line in
// it, in file order; stops when `visit` returns false. False when the file
// cannot be opened.
bool ReadPanelConfig(const std::wstring& path, const std::function<bool(const PanelEntry&)>& visit);
// Splits "FILE!GAUGE, x, y, w, h, parameter" into `entry`.
void ParseGaugeValue(const std::string& value, PanelEntry* entry);

}  // namespace panelcheck
