/*
 * Reads a panel.cfg one line at a time and hands the caller's visitor each header of a section the
 * simulator loads gauges from, and each gaugeNN line inside such a section, in file order.
 * ReadLine joins fgets chunks into whole lines. The main loop strips a leading UTF-8 byte order
 * mark, "//" comments and ';' lines, and tracks the current section so gauge lines are visited
 * only inside gauge sections. ParseGaugeValue then splits each value into file, gauge and
 * parameter.
 */
#include "panel_config.h"

#include <cstdio>

#include "text_matching.h"

namespace panelcheck {
namespace {

// "Window00", "VCockpit01": the sections whose gauges the simulator loads.
bool IsGaugeSection(const std::string& name) {
    std::string lower = Lower(Trim(name));
    for (const char* prefix : {"window", "vcockpit"}) {
        std::string start = prefix;
        // The name must start with the prefix and have something after it, so "Window" alone is
        // rejected. "VCockpit01" passes once Lower has been applied, and "WindowA" fails the digit
        // test below.
        if (lower.compare(0, start.size(), start) != 0 || lower.size() == start.size()) continue;
        bool digits = true;
        for (size_t i = start.size(); i < lower.size(); ++i)
            if (lower[i] < '0' || lower[i] > '9') digits = false;
        if (digits) return true;
    }
    return false;
}

// Appends 512-byte chunks until one ends in '\n', so long lines arrive whole. A last line without
// '\n' is still returned, and false comes only when nothing at all was read.
bool ReadLine(FILE* file, std::string* line) {
    line->clear();
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, file)) {
        *line += chunk;
        if (!line->empty() && line->back() == '\n') return true;
    }
    return !line->empty();
}

}  // namespace

void ParseGaugeValue(const std::string& value, PanelEntry* entry) {
    std::string fields[6];
    size_t start = 0;
    int count = 0;
    while (count < 6) {
        // Only five commas are split on, so the sixth field keeps any later commas: "F!G, 1, 2, 3,
        // 4, a,b" gives the parameter "a,b".
        size_t comma = count < 5 ? value.find(',', start) : std::string::npos;
        fields[count++] = Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Without '!', file and gauge are left as the caller's entry had them.
    size_t bang = fields[0].find('!');
    if (bang != std::string::npos) {
        entry->file = Trim(fields[0].substr(0, bang));
        entry->gauge = Trim(fields[0].substr(bang + 1));
    }
    // A parameter counts only when all six fields are present, so "F!G, 1, 2" has count 3 and
    // none.
    entry->hasParameter = count == 6;
    entry->parameter = count == 6 ? fields[5] : "";
}

bool ReadPanelConfig(const std::wstring& path, const std::function<bool(const PanelEntry&)>& visit) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return false;
    std::string text, section;
    bool inGaugeSection = false;
    int number = 0;
    while (ReadLine(file, &text)) {
        ++number;
        // The byte order mark is stripped only from the first line.
        if (number == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        size_t comment = text.find("//");
        // Everything after the first "//" is dropped, even when it sits inside a parameter.
        if (comment != std::string::npos) text.erase(comment);
        std::string line = Trim(text);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header with no ']' takes the rest of the line as its name.
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            inGaugeSection = IsGaugeSection(section);
            if (inGaugeSection) {
                PanelEntry entry;
                entry.kind = PanelEntry::Section;
                entry.line = number;
                entry.section = section;
                if (!visit(entry)) break;
            }
            continue;
        }
        if (!inGaugeSection) continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = Lower(Trim(line.substr(0, equals)));
        // Keys are matched without regard to case and must go beyond "gauge" itself, so a bare
        // "gauge=" line is skipped.
        if (key.compare(0, 5, "gauge") != 0 || key.size() == 5) continue;
        PanelEntry entry;
        entry.kind = PanelEntry::Gauge;
        entry.line = number;
        entry.section = section;
        // The key is kept as written, not lowercased, so findings can quote it.
        entry.key = Trim(line.substr(0, equals));
        entry.value = Trim(line.substr(equals + 1));
        ParseGaugeValue(entry.value, &entry);
        if (!visit(entry)) break;
    }
    std::fclose(file);
    return true;
}

}  // namespace panelcheck
