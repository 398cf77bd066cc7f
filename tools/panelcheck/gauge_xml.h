// An XML gauge's scripts, in either schema the simulator loads: the older
// <Gauge> one and the simulator's own <SimBase.Document> one.
#pragma once

#include <functional>
#include <string>

#include "script_scan.h"

namespace panelcheck {

enum class GaugeSchema { Older, SimBase, NotAGauge };

struct GaugeXmlResult {
    bool parsed = false;
    int errorLine = 0;      // where the parser stopped, when not parsed
    std::string error;      // the parser's words
    GaugeSchema schema = GaugeSchema::NotAGauge;
    std::string rootName;   // the document element's name
};

// Parses `bytes` (the file's content; it is taken over and changed) and
// hands every L: use of the gauge's scripts to `sink`, macro bodies
// included. Uses inside a macro come once from the macro's body (time
// MacroBody) and again, with fromMacro set, from each place that names it,
// with the time of that place.
GaugeXmlResult ScanGaugeXml(std::string* bytes, const std::function<void(const VariableUse&)>& sink);

}  // namespace panelcheck
