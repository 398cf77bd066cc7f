// Each panel.cfg is read twice, one line at a time: first for what its
// gauges write (a flag per module variable), then for the findings, in
// panel.cfg order, so that only one gauge file is held at a time.
#include "panel_check.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "gauge_search.h"
#include "gauge_xml.h"
#include "host_units.h"
#include "module_variables.h"
#include "panel_config.h"
#include "panel_variables.h"
#include "text_matching.h"

namespace panelcheck {
namespace {

// Used only to show the radius in metres as well: 25 nm gives 46300 m.
const double MetresPerNauticalMile = 1852.0;
// Attenuations in hundredths of a decibel: from here on a sound is near
// silence; beyond the device's floor it refuses the volume.
const int32_t NearSilence = 4000;
const int32_t DeviceFloor = 10000;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Upper-case hex with a 0x prefix: 4096 gives "0x1000".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// %.15g prints integers without a fraction and drops trailing zeros: 601 gives "601" and 0.5 gives
// "0.5".
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Whole decibels print as integers, so 600 gives "-6 dB" and 450 gives "-4.5 dB".
std::string Decibels(int32_t attenuation) {
    char text[32];
    if (attenuation % 100 == 0)
        std::snprintf(text, sizeof text, "-%d dB", static_cast<int>(attenuation / 100));
    else
        std::snprintf(text, sizeof text, "-%.2g dB", attenuation / 100.0);
    return text;
}

// A pointer difference from the start of the table. It is meaningful only for pointers returned by
// the module_variables lookups; the count is fetched and unused.
int IndexOf(const ModuleVariable* variable) {
    int count = 0;
    return static_cast<int>(variable - ModuleVariables(&count));
}

// Only `a` is trimmed; both sides are lower-cased.
bool SameName(const std::string& a, const char* b) { return Lower(Trim(a)) == Lower(b); }

bool IsSystemsFile(const std::string& file) { return SameName(file, SYSTEMS_MODULE_NAME); }
bool IsRecorderFile(const std::string& file) { return SameName(file, RECORDER_MODULE_NAME); }

#define PANELCHECK_GAUGE_NAME(name) name,
// Null-terminated so that FindIn, NearIn and GaugeList can walk the list without a count.
const char* const SystemsGauges[] = {SYSTEMS_GAUGES(PANELCHECK_GAUGE_NAME) nullptr};
const char* const RecorderGauges[] = {RECORDER_GAUGES(PANELCHECK_GAUGE_NAME) nullptr};

const char* FindIn(const char* const* names, const std::string& name) {
    for (; *names; ++names)
        if (SameName(name, *names)) return *names;
    return nullptr;
}

// Returns the first near miss in list order, not the nearest.
const char* NearIn(const char* const* names, const std::string& name) {
    for (; *names; ++names)
        if (IsNearMiss(name, *names)) return *names;
    return nullptr;
}

// name[1] is null only at the last name, so the last join is " and ": A, B, C give "M!A, M!B and
// M!C".
std::string GaugeList(const char* module, const char* const* names) {
    std::string list;
    for (const char* const* name = names; *name; ++name) {
        if (!list.empty()) list += name[1] ? ", " : " and ";
        list += std::string(module) + "!" + *name;
    }
    return list;
}

// What the gauges of one panel.cfg write, from the first reading.
struct PanelFacts {
    // Parallel to the ModuleVariables table. A flag is set when some gauge of the panel writes
    // that variable at any time other than in a macro body.
    std::vector<bool> written;  // per module variable
    bool maskWritten = false;
    // Number of lines naming the systems module's Main gauge; CheckModuleGauge tests it for zero.
    int mainLines = 0;
};

// `path` is wide for the Windows file calls, `shown` is UTF-8 for the report, and `folders` is
// where FindGauge looks for this panel's gauges.
struct PanelFile {
    std::wstring path;
    std::string shown;
    SearchFolders folders;
};

// Shared by both passes over every panel. gaugeFiles counts gauge files checked the first time
// they appear, for the closing summary.
struct Checker {
    const CheckOptions* options;
    Report* report;
    std::vector<PanelFile> panels;
    int gaugeFiles = 0;
};

// ---- one gauge's uses --------------------------------------------------------

// The gauge read and its uses handed on; false (with the finding made) when
// it could not be read or parsed. With `quiet`, nothing is reported.
bool ScanGauge(Checker* checker, const GaugePlace& place, bool quiet,
               const std::function<void(const VariableUse&)>& sink) {
    // Uses reach `sink` during ScanGaugeXml, so any findings the sink emits come before a parse or
    // schema finding for the same file.
    std::string bytes, why;
    if (!ReadGaugeBytes(place, &bytes, &why)) {
        if (!quiet) Emit(checker->report, {place.shown, 0, Severity::Error, "", why});
        return false;
    }
    GaugeXmlResult result = ScanGaugeXml(&bytes, sink);
    // A quiet scan reports nothing and counts a parsed document as read, without checking its
    // schema.
    if (quiet) return result.parsed;
    if (!result.parsed) {
        Emit(checker->report, {place.shown, result.errorLine, Severity::Error, "",
                               "the XML does not parse (" + result.error +
                                   "): the simulator cannot load this gauge, and panelcheck read nothing of it"});
        return false;
    }
    if (result.schema == GaugeSchema::NotAGauge) {
        Emit(checker->report, {place.shown, 1, Severity::Warning, "",
                               "the document element is <" + result.rootName +
                                   ">, neither <Gauge> nor <SimBase.Document>: not read as a gauge"});
        return false;
    }
    return true;
}

// ---- findings on a use ------------------------------------------------------

std::string Verb(const ModuleVariable& variable) {
    // Per the role rules, the module writes only traffic outputs; every other role is read by the
    // module.
    return variable.role == VariableRole::TrafficOutput ? "writes" : "reads";
}

// Called only for names that are not module variables, so Module cannot occur here. Names that
// JudgeName finds Unrelated are taken as the author's own and pass silently.
void CheckName(Checker* checker, const std::string& file, const VariableUse& use) {
    NameVerdict verdict = JudgeName(use.name);
    std::string message;
    if (verdict.kind == NameVerdict::FamilyLookAlike) {
        const VariableFamily& family = verdict.family;
        message = Quoted(use.name) + " is none of the module's variables: it has " +
                  Quoted(family.base + ":" + std::to_string(family.lowest)) + " to " +
                  Quoted(family.base + ":" + std::to_string(family.highest)) +
                  ", and this name makes a variable of its own that the module never uses";
    } else if (verdict.kind == NameVerdict::NearMiss) {
        message = Quoted(use.name) + " is not a variable of the module: did you mean " +
                  Quoted(verdict.variable->name) + "? As written it is a variable of its own that the module never " +
                  Verb(*verdict.variable);
    } else {
        return;
    }
    Emit(checker->report, {file, use.line, Severity::Error, use.name, message});
}

void CheckUnits(Checker* checker, const std::string& file, const VariableUse& use, const ModuleVariable& variable) {
    std::string wanted = Lower(variable.units);
    // Written back in the script's own syntax: a write of a number variable gives "(>L:NAME,
    // number)", with the units lower-cased.
    std::string correct = "(" + std::string(use.write ? ">" : "") + "L:" + variable.name + ", " + wanted + ")";
    // Looked up separately only for the family names in the OtherKind and Converted messages.
    UnitName written = LookUpUnit(use.units), expected = LookUpUnit(variable.units);
    Severity severity = Severity::Error;
    std::string message;
    // Same returns without a finding. Missing, Unknown and OtherKind keep the default Error, and
    // only the documented-but-unsure cases lower it.
    switch (CompareUnits(use.units, variable.units)) {
        case UnitMatch::Same:
            return;
        case UnitMatch::Missing:
            message = "no units: the host takes an L: variable only with units; the module " + Verb(variable) + " " +
                      Quoted(variable.name) + " in " + wanted + ": write " + correct;
            break;
        case UnitMatch::Unknown: {
            std::string nearest = NearestUnitName(use.units);
            message = "the host lists no units " + Quoted(use.units) +
                      (nearest.empty() ? "" : " (did you mean " + Quoted(nearest) + "?)") + "; the module " +
                      Verb(variable) + " " + Quoted(variable.name) + " in " + wanted + ": write " + correct;
            break;
        }
        case UnitMatch::Undocumented:
            // Same heading in the host's unit list, but that heading is the
            // one whose units are not interchangeable: unknown, not wrong.
            severity = Severity::Warning;
            message = Quoted(use.units) + " and " + wanted +
                      " are both miscellaneous units; the host's documentation does not say that one reads as the "
                      "other (percent, for one, is scaled by 100), so the value may not arrive as written. The "
                      "module " + Verb(variable) + " " + Quoted(variable.name) + " in " + wanted + ": write " +
                      correct;
            break;
        case UnitMatch::OtherKind:
            message = Quoted(use.units) + " is a unit of " + FamilyName(written.family) + ", but the module " +
                      Verb(variable) + " " + Quoted(variable.name) + " in " + wanted + " (" +
                      FamilyName(expected.family) + "): units of different kinds do not convert; write " + correct;
            break;
        case UnitMatch::Converted:
            severity = Severity::Note;
            message = Quoted(use.units) + " and " + wanted + " are both units of " + FamilyName(expected.family) +
                      ": the host converts between them for A: variables; that it does so for L: variables is not "
                      "documented (public gauges suggest it). The module " + Verb(variable) + " " +
                      Quoted(variable.name) + " in " + wanted + ", so " + correct + " is safe";
            break;
        case UnitMatch::ReadOneToOne:
            severity = Severity::Note;
            message = Quoted(use.units) + " reads one to one like " + wanted +
                      " (tutorials say so; the host's documentation does not); the module " + Verb(variable) + " " +
                      Quoted(variable.name) + " in " + wanted;
            break;
    }
    Emit(checker->report, {file, use.line, severity, variable.name, message});
}

// The module reads the number's last digit as the action (0 stops, 2 loops, any other digit plays
// once) and the rest as attenuation in hundredths of a decibel. So 601 plays once at -6 dB.
void CheckSoundValue(Checker* checker, const std::string& file, int line, const VariableUse& use) {
    double value = use.value;
    // The negated test also catches NaN, since every comparison with NaN is false.
    if (!(std::fabs(value) < 2147483648.0)) {
        Emit(checker->report, {file, line, Severity::Warning, use.name,
                               Number(value) + " lies outside the 32-bit range; what the module makes of it is not "
                                               "fixed: write a number like 601 (play once at -6 dB)"});
        return;
    }
    int32_t n = static_cast<int32_t>(value);  // toward zero, as the module reads it
    // C++ remainder takes the dividend's sign: -602 gives digit -2 and attenuation -600, so the
    // suggested number is 600 + 2 = 602.
    int32_t digit = n % 10;
    int32_t attenuation = n - digit;
    std::string action = digit == 0 ? "stops the sound" : digit == 2 ? "loops" : "plays once";
    std::string written = Number(value);
    if (n < 0) {
        Emit(checker->report,
             {file, line, Severity::Warning, use.name,
              written + " is negative: its digit is " + std::to_string(digit) + ", which " + action +
                  (digit == -2 ? " (it does not loop)" : "") +
                  (attenuation < 0 ? ", and the sound device refuses its attenuation " + std::to_string(attenuation)
                                   : std::string()) +
                  "; write " + std::to_string(-attenuation - digit) + " instead"});
        return;
    }
    // 12001 has attenuation 12000; the suggestion divides by 10 and offers 1201, which plays once
    // at -12 dB.
    if (attenuation > DeviceFloor) {
        Emit(checker->report,
             {file, line, Severity::Warning, use.name,
              written + ": digit " + std::to_string(digit) + " " + action + ", but the attenuation " +
                  std::to_string(attenuation) + " lies beyond 10000 (-100 dB), which the sound device refuses: "
                  "the sound keeps the volume it had; the attenuation is the number with its last digit set to 0, "
                  "so " + std::to_string(attenuation / 100 * 10 + digit) + " " + action + " at " +
                  Decibels(attenuation / 10 / 10 * 10)});
        return;
    }
    // Between 4000 and 10000. 4501 plays once at -45 dB, and the suggestion 451 plays once at -4.5
    // dB.
    if (attenuation >= NearSilence) {
        int32_t meant = attenuation / 100 * 10;
        Emit(checker->report,
             {file, line, Severity::Warning, use.name,
              written + " " + action + " at " + Decibels(attenuation) +
                  (attenuation >= DeviceFloor ? ": silence" : ": near silence") + "; " +
                  std::to_string(meant + digit) + " " + action + " at " + Decibels(meant) +
                  " (the attenuation is the number with its last digit set to 0, in hundredths of a decibel)"});
    }
}

void CheckMaskValue(Checker* checker, const std::string& file, int line, const VariableUse& use,
                    const PanelFacts& facts) {
    double value = use.value;
    // Keeps the conversion to int64 within its range; NaN also fails the test and is skipped.
    if (!(std::fabs(value) < 9.2e18)) return;
    // Only the low 32 bits count, and negative values wrap through two's complement: 4097 gives
    // 0x1001.
    uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
    if (bits == 0) return;
    std::string written = (use.ored ? "| " : "") + Number(value);
    // Bits outside every masked row's bit are reported, and the check still goes on to the known
    // bits.
    uint32_t stray = bits & ~RowBits();
    if (stray) {
        Emit(checker->report, {file, line, Severity::Warning, use.name,
                               written + " sets bits " + Hex(stray) +
                                   " that request no row: the module ignores them (the rows' bits are 0x1, 0x2 to "
                                   "0x40 for the tanks, 0x1000 and 0x2000 for the engine fires, 0x10000 to "
                                   "0x10000000 for the payload stations)"});
    }
    int count = 0;
    const ModuleVariable* variables = ModuleVariables(&count);
    std::vector<std::string> unwritten;
    uint32_t unwrittenBits = 0;
    // A requested row counts as unwritten when its variable's flag from the first pass is clear.
    for (int i = 0; i < count; ++i) {
        if (variables[i].role != VariableRole::MaskedRow || !(bits & variables[i].maskBit)) continue;
        if (facts.written[i]) continue;
        unwritten.push_back(Quoted(variables[i].name));
        unwrittenBits |= variables[i].maskBit;
    }
    if (unwritten.empty()) return;
    std::string names;
    // At most three names are listed: five unwritten rows give three names and " and 2 more".
    for (size_t i = 0; i < unwritten.size() && i < 3; ++i) names += (i ? ", " : "") + unwritten[i];
    if (unwritten.size() > 3) names += " and " + std::to_string(unwritten.size() - 3) + " more";
    Emit(checker->report,
         {file, line, Severity::Warning, use.name,
          written + " requests " + names + " (bits " + Hex(unwrittenBits) +
              "), which no gauge of this panel writes: the module finds no variable there, skips the row, and the "
              "request is lost; write the value before setting the bit"});
}

// Per gauge file: each of these notes once per variable.
struct NoteOnce {
    // Indexed like the module table. CheckPanel makes a fresh one for each gauge line it scans.
    std::vector<bool> unwrittenSound, unpushedRow;
};

void CheckUse(Checker* checker, const std::string& file, const VariableUse& use, const PanelFacts& facts,
              NoteOnce* once) {
    const ModuleVariable* variable = FindModuleVariable(use.name);
    // Name and unit findings come only from the use in the macro body or the direct use, not again
    // from every expansion of a macro.
    if (!use.fromMacro) {
        if (!variable) {
            CheckName(checker, file, use);
            return;
        }
        CheckUnits(checker, file, use, *variable);
    }
    if (!variable) return;
    // When both the write and its constant come from the macro, the constant was already checked
    // at the body's use. Otherwise a constant passed at the expansion is checked at constantLine,
    // where it is written.
    if (use.write && use.constant && !(use.fromMacro && use.constantFromMacro)) {
        int line = use.fromMacro ? use.constantLine : use.line;
        if (variable->role == VariableRole::Sound) CheckSoundValue(checker, file, line, use);
        if (variable->role == VariableRole::UpdateMask) CheckMaskValue(checker, file, line, use, facts);
    }
    // The panel-wide notes come only from direct uses at their real script time. Macro bodies have
    // no time of their own, and expansions would repeat the body's note.
    if (use.fromMacro || use.time == ScriptTime::MacroBody) return;
    int index = IndexOf(variable);
    // Reading a sound variable that no gauge writes.
    if (variable->role == VariableRole::Sound && !use.write && !facts.written[index] && !once->unwrittenSound[index]) {
        once->unwrittenSound[index] = true;
        Emit(checker->report, {file, use.line, Severity::Note, variable->name,
                               "no gauge of this panel writes " + Quoted(variable->name) +
                                   ", so this sound never plays: the module plays it when a gauge writes a command"});
    }
    // Writing a masked row while no gauge sets the update mask.
    if (variable->role == VariableRole::MaskedRow && use.write && !facts.maskWritten && !once->unpushedRow[index]) {
        once->unpushedRow[index] = true;
        Emit(checker->report, {file, use.line, Severity::Note, variable->name,
                               "no gauge of this panel sets a bit in " + Quoted(UPDATE_MASK_VARIABLE) +
                                   ", so the module never pushes " + Quoted(variable->name) +
                                   ": set the row's bit after writing the value"});
    }
}

// ---- panel.cfg --------------------------------------------------------------

PanelFacts GatherFacts(Checker* checker, const PanelFile& panel) {
    // First pass. Systems lines only count Main, recorder lines are skipped, and only XML gauges
    // found in a folder or cabinet are scanned quietly. Macro-body writes are left out because
    // each expansion reports them again with its own time.
    int count = 0;
    ModuleVariables(&count);
    PanelFacts facts;
    facts.written.assign(count, false);
    ReadPanelConfig(panel.path, [&](const PanelEntry& entry) {
        if (entry.kind != PanelEntry::Gauge || entry.file.empty()) return true;
        if (IsSystemsFile(entry.file)) {
            if (SameName(entry.gauge, MAIN_GAUGE_NAME)) ++facts.mainLines;
            return true;
        }
        if (IsRecorderFile(entry.file)) return true;
        GaugePlace place = FindGauge(panel.folders, entry.file, entry.gauge);
        if (place.kind != GaugePlace::Folder && place.kind != GaugePlace::Cabinet) return true;
        ScanGauge(checker, place, true, [&](const VariableUse& use) {
            if (!use.write || use.time == ScriptTime::MacroBody) return;
            const ModuleVariable* variable = FindModuleVariable(use.name);
            if (!variable) return;
            facts.written[IndexOf(variable)] = true;
            if (variable->role == VariableRole::UpdateMask) facts.maskWritten = true;
        });
        return true;
    });
    return facts;
}

// Whether a line before (panel `panelIndex`, line `line`) names the same
// gauge file, so that its findings are already out. Earlier lines are read
// again rather than remembered.
bool SeenBefore(Checker* checker, size_t panelIndex, int line, const PanelEntry& current, const GaugePlace& place) {
    // Earlier panel.cfg files are read in full, the current one only up to `line`. The callback
    // returns false to stop once the current line is reached or a match is found.
    bool seen = false;
    for (size_t p = 0; p <= panelIndex && !seen; ++p) {
        const PanelFile& panel = checker->panels[p];
        ReadPanelConfig(panel.path, [&](const PanelEntry& entry) {
            if (p == panelIndex && entry.line >= line) return false;
            if (entry.kind != PanelEntry::Gauge || !SameName(entry.file, current.file.c_str()) ||
                !SameName(entry.gauge, current.gauge.c_str()))
                return true;
            // Equal names are not enough: the place found through that panel's own folders must be
            // the same, since two panel folders can resolve one name to different files.
            if (SamePlace(FindGauge(panel.folders, entry.file, entry.gauge), place)) seen = true;
            return !seen;
        });
    }
    return seen;
}

// One window's gauges around its first "TrafficInfo": who creates "ATC
// traffic update" in time for the monitor's first update.
struct TrafficOrder {
    // The window's section name, for the fix text.
    std::string section;
    // Line of the window's first TrafficInfo gauge; 0 when the window has none.
    int trafficLine = 0;
    bool updatedAbove = false;   // written by the Update of a gauge listed above
    int drawnAbove = 0;          // written above only in a script run while drawn
    int clickedAbove = 0;        // written above only on a click or a key
    int writtenBelow = 0;        // first line below that writes it
    bool earlierWindow = false;  // written by the Update of a gauge of a window listed before
};

// Called at each section header and once after the last line. It does nothing when the window has
// no TrafficInfo or a gauge above it raises the variable in its Update.
void CloseWindow(Checker* checker, const PanelFile& panel, const PanelFacts& facts, const TrafficOrder& order) {
    if (!order.trafficLine || order.updatedAbove) return;
    int count = 0;
    const ModuleVariable* variables = ModuleVariables(&count);
    int updateIndex = 0;
    // Takes the last TrafficUpdate row; the table shown has one.
    for (int i = 0; i < count; ++i)
        if (variables[i].role == VariableRole::TrafficUpdate) updateIndex = i;
    const std::string name = Quoted(TRAFFIC_UPDATE_VARIABLE);
    const std::string startup =
        "TrafficInfo looks " + name + " up once, on its first update, and when it does not exist yet the monitor "
        "switches itself off until the module is loaded again (when the simulator unloads a module, on a "
        "reload of the aircraft or otherwise, is not documented)";
    const std::string fix = "; raise it in the Update of a gauge listed above TrafficInfo in [" + order.section + "]";
    Severity severity = Severity::Error;
    std::string message;
    // The branches run from worst to least certain: nothing writes it (error), drawn above
    // (warning), only an earlier window's Update (warning), only clicks above (error), and
    // otherwise only gauges below (error).
    if (!facts.written[updateIndex]) {
        message = "no gauge of this panel writes " + name + ": " + startup + fix;
    } else if (order.drawnAbove) {
        severity = Severity::Warning;
        message = name + " is written above TrafficInfo (line " + std::to_string(order.drawnAbove) +
                  ") only by a script run while the gauge is drawn, not in an Update; whether that comes before "
                  "TrafficInfo's first update is not documented, and " + startup + fix;
    } else if (order.earlierWindow) {
        severity = Severity::Warning;
        message = name + " is written only by gauges of windows listed before this one; whether they update "
                  "before TrafficInfo's first update is not documented, and " + startup + fix;
    } else if (order.clickedAbove) {
        message = name + " is written above TrafficInfo (line " + std::to_string(order.clickedAbove) +
                  ") only on a click or a key, not in an Update: " + startup + fix;
    } else {
        message = name + " is written only by gauges listed after TrafficInfo" +
                  (order.writtenBelow ? " (first at line " + std::to_string(order.writtenBelow) + ")" : "") + ": " +
                  startup + fix;
    }
    Emit(checker->report, {panel.shown, order.trafficLine, severity, TRAFFIC_UPDATE_VARIABLE, message});
}

// The messages give the parameter as the update period x 1000 + the radius in nm: 64025 means
// period 64 and radius 25 nm (46300 m).
void CheckTrafficParameter(Checker* checker, const PanelFile& panel, const PanelEntry& entry) {
    const std::string name = Quoted(TRAFFIC_UPDATE_VARIABLE);
    auto describe = [&](uint32_t period, uint32_t miles) {
        return "scans each time " + name + " reaches " + std::to_string(period) + ", within " +
               std::to_string(miles) + " nm (" + Number(miles * MetresPerNauticalMile) + " m)";
    };
    std::string defaults = describe(TRAFFIC_DEFAULT_UPDATE_PERIOD, TRAFFIC_DEFAULT_RADIUS_NMILES);
    if (!entry.hasParameter || entry.parameter.empty()) {
        Emit(checker->report, {panel.shown, entry.line, Severity::Note, "",
                               "TrafficInfo has no parameter: the monitor " + defaults});
        return;
    }
    uint32_t value = 0;
    bool digits = true;
    for (char c : entry.parameter) {
        if (c < '0' || c > '9') digits = false;
        // Digits are accumulated even after a non-digit, but the value is used only when every
        // character is a digit. The sum wraps modulo 2^32.
        value = value * 10u + static_cast<uint32_t>(c - '0');  // wraps as the module's reading does
    }
    if (!digits) {
        Emit(checker->report, {panel.shown, entry.line, Severity::Warning, "",
                               "TrafficInfo's parameter " + Quoted(entry.parameter) +
                                   " is not decimal digits only: the module ignores it, and the monitor " + defaults +
                                   "; write the update period x 1000 + the radius in nm, e.g. 64025"});
        return;
    }
    uint32_t period = value / TRAFFIC_PARAMETER_PERIOD_SCALE;
    uint32_t miles = value % TRAFFIC_PARAMETER_PERIOD_SCALE;
    // "64000" leaves radius 0 and "25" leaves period 0; either one is an error.
    if (period == 0 || miles == 0) {
        Emit(checker->report, {panel.shown, entry.line, Severity::Error, "",
                               "TrafficInfo's parameter " + entry.parameter + " gives update period " +
                                   std::to_string(period) + " and radius " + std::to_string(miles) +
                                   " nm: a zero period or radius switches the monitor off; write the update period "
                                   "x 1000 + the radius in nm, e.g. 64025"});
        return;
    }
    std::string raised;
    // A period below the shortest is reported with the value it is raised to.
    if (period < TRAFFIC_SHORTEST_UPDATE_PERIOD) {
        raised = " (period " + std::to_string(period) + " is raised to " +
                 std::to_string(TRAFFIC_SHORTEST_UPDATE_PERIOD) + ")";
        period = TRAFFIC_SHORTEST_UPDATE_PERIOD;
    }
    Emit(checker->report, {panel.shown, entry.line, Severity::Note, "",
                           "TrafficInfo's parameter " + entry.parameter + ": the monitor " +
                               describe(period, miles) + raised});
}

// A module's gauge line: the gauge names the module has, and "Main" once.
void CheckModuleGauge(Checker* checker, const PanelFile& panel, const PanelFacts& facts, const PanelEntry& entry,
                      int* mainSeen, int* firstMainLine, bool* mainMissingReported) {
    // Unknown gauge names get an error with a near-miss suggestion and the full list. Recorder
    // gauges are not checked further.
    bool systems = IsSystemsFile(entry.file);
    const char* module = systems ? SYSTEMS_MODULE_NAME : RECORDER_MODULE_NAME;
    const char* const* names = systems ? SystemsGauges : RecorderGauges;
    const char* known = FindIn(names, entry.gauge);
    if (!known) {
        const char* likely = NearIn(names, entry.gauge);
        Emit(checker->report,
             {panel.shown, entry.line, Severity::Error, "",
              std::string(module) + " has no gauge " + Quoted(entry.gauge) +
                  (likely ? ": did you mean " + std::string(module) + "!" + likely + "?" : ".") +
                  " Its gauges are " + GaugeList(module, names)});
        return;
    }
    if (!systems) return;
    // Reported once per panel, at the first systems line, from the first pass's count.
    if (facts.mainLines == 0 && !*mainMissingReported) {
        *mainMissingReported = true;
        Emit(checker->report,
             {panel.shown, entry.line, Severity::Error, "",
              "this panel uses " + std::string(SYSTEMS_MODULE_NAME) + "!" + known + " but names no " +
                  SYSTEMS_MODULE_NAME + "!" + MAIN_GAUGE_NAME +
                  ": without it the module never starts its sounds and its bridge; add " + SYSTEMS_MODULE_NAME + "!" +
                  MAIN_GAUGE_NAME + ", 0, 0, 1, 1 to a window that is loaded with the aircraft"});
    }
    if (SameName(entry.gauge, MAIN_GAUGE_NAME)) {
        // The first Main line is remembered; every later one is warned about with that line.
        if (++*mainSeen == 1) {
            *firstMainLine = entry.line;
        } else {
            Emit(checker->report,
                 {panel.shown, entry.line, Severity::Warning, "",
                  std::string(MAIN_GAUGE_NAME) + " is already listed at line " + std::to_string(*firstMainLine) +
                      ": the module starts once for both, each copy runs its passes, and when either is destroyed "
                      "(when the simulator destroys a gauge is not documented) the module shuts down until it is "
                      "loaded again; list it once"});
        }
    }
    // Every TrafficInfo line has its parameter checked, not only the first one in a window.
    if (SameName(entry.gauge, TRAFFIC_GAUGE_NAME)) CheckTrafficParameter(checker, panel, entry);
}

// Second pass. It reports findings in panel.cfg order, using the facts from the first pass, and
// tracks TrafficInfo order per window.
void CheckPanel(Checker* checker, size_t panelIndex) {
    const PanelFile& panel = checker->panels[panelIndex];
    PanelFacts facts = GatherFacts(checker, panel);
    int count = 0;
    ModuleVariables(&count);
    int mainSeen = 0, firstMainLine = 0;
    bool mainMissingReported = false;
    // Carried across sections, and never reset.
    bool updatedEarlier = false;  // by the Update of a gauge listed so far
    TrafficOrder order;
    ReadPanelConfig(panel.path, [&](const PanelEntry& entry) {
        if (entry.kind == PanelEntry::Section) {
            // A section header ends the previous window and starts a fresh order record.
            CloseWindow(checker, panel, facts, order);
            order = TrafficOrder();
            order.section = entry.section;
            return true;
        }
        if (entry.file.empty() || entry.gauge.empty()) {
            Emit(checker->report, {panel.shown, entry.line, Severity::Warning, "",
                                   entry.key + "=" + entry.value +
                                       " is not of the form FILE!GAUGE, x, y[, w, h[, parameter]]: no gauge is "
                                       "loaded from it"});
            return true;
        }
        if (IsSystemsFile(entry.file) || IsRecorderFile(entry.file)) {
            CheckModuleGauge(checker, panel, facts, entry, &mainSeen, &firstMainLine, &mainMissingReported);
            // Only the window's first TrafficInfo is recorded. earlierWindow can also be set by
            // gauges above it in this window, but then updatedAbove is set too and CloseWindow
            // returns before using it.
            if (IsSystemsFile(entry.file) && SameName(entry.gauge, TRAFFIC_GAUGE_NAME) && !order.trafficLine) {
                order.trafficLine = entry.line;
                order.earlierWindow = updatedEarlier;
            }
            return true;
        }
        for (const char* module : {SYSTEMS_MODULE_NAME, RECORDER_MODULE_NAME}) {
            const char* const* names = SameName(module, SYSTEMS_MODULE_NAME) ? SystemsGauges : RecorderGauges;
            // A file name close to a module's name, paired with one of that module's gauge names,
            // is reported as a typo rather than searched for on disk.
            if (IsNearMiss(entry.file, module) && FindIn(names, entry.gauge)) {
                Emit(checker->report, {panel.shown, entry.line, Severity::Error, "",
                                       "no module " + Quoted(entry.file) + ": did you mean " + module + "!" +
                                           FindIn(names, entry.gauge) + "?"});
                return true;
            }
        }
        GaugePlace place = FindGauge(panel.folders, entry.file, entry.gauge);
        if (place.kind == GaugePlace::NotFound) {
            std::string looked;
            for (const std::string& where : place.looked) looked += (looked.empty() ? "" : ", ") + where;
            // With --gauges given every place has been searched, so a miss is a warning; without
            // it, only a note.
            bool all = !panel.folders.gauges.empty();
            Emit(checker->report,
                 {panel.shown, entry.line, all ? Severity::Warning : Severity::Note, "",
                  "gauge " + entry.file + "!" + entry.gauge + " not found; looked for " + looked +
                      (all ? "" : " (give --gauges with the simulator's Gauges folder to look there too)")});
            return true;
        }
        // Compiled gauges hold no XML, so nothing is scanned.
        if (place.kind == GaugePlace::Compiled) return true;
        // Findings come out only for the first line naming this file. Later lines are still
        // scanned quietly, because the traffic order depends on each line's own position.
        bool first = !SeenBefore(checker, panelIndex, entry.line, entry, place);
        if (first) {
            ++checker->gaugeFiles;
            if (place.bothFolderAndCabinet)
                Emit(checker->report,
                     {panel.shown, entry.line, Severity::Note, "",
                      "both a folder and a cabinet named " + entry.file + " hold " + entry.gauge +
                          ".xml; which one the simulator loads is not documented for certain: panelcheck read " +
                          place.shown});
        }
        NoteOnce once;
        once.unwrittenSound.assign(count, false);
        once.unpushedRow.assign(count, false);
        bool updates = false, drawn = false, clicked = false;
        // Writes of the traffic update variable are sorted by script time. Update goes to
        // `updates`, Display to `drawn`, and any other time except a macro body to clicks and
        // keys.
        ScanGauge(checker, place, !first, [&](const VariableUse& use) {
            if (first) CheckUse(checker, place.shown, use, facts, &once);
            const ModuleVariable* variable = FindModuleVariable(use.name);
            if (!use.write || !variable || variable->role != VariableRole::TrafficUpdate) return;
            if (use.time == ScriptTime::Update) updates = true;
            else if (use.time == ScriptTime::Display) drawn = true;
            else if (use.time != ScriptTime::MacroBody) clicked = true;
        });
        // Before the window's TrafficInfo, the gauge counts as above; after it, only the first
        // writing line is kept.
        if (!order.trafficLine) {
            if (updates) order.updatedAbove = true;
            if (drawn && !order.drawnAbove) order.drawnAbove = entry.line;
            if (clicked && !order.clickedAbove) order.clickedAbove = entry.line;
        } else if ((updates || drawn || clicked) && !order.writtenBelow) {
            order.writtenBelow = entry.line;
        }
        if (updates) updatedEarlier = true;
        return true;
    });
    CloseWindow(checker, panel, facts, order);
}

// ---- the aircraft folder ------------------------------------------------------

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring WithoutTrailingSlash(std::wstring path) {
    // Trailing slashes are dropped except on a drive root: "C:\Aircraft\" gives "C:\Aircraft", but
    // "C:\" stays.
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') &&
           !(path.size() == 3 && path[1] == L':'))
        path.pop_back();
    return path;
}

// "panel" and its variants "panel.1", "panel.ifr" ..., "panel" first.
std::vector<std::wstring> PanelFolders(const std::wstring& aircraft) {
    // Matching ignores case, and "panel." needs at least one more character. The original spelling
    // is kept for paths. A failed search gives an empty list.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((aircraft + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::string name = Lower(Utf8(found.cFileName));
        if (name == "panel" || (name.compare(0, 6, "panel.") == 0 && name.size() > 6)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Sorting by the lower-cased name puts "panel" before any "panel.*", since a prefix sorts
    // first.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return Lower(Utf8(a)) < Lower(Utf8(b));
    });
    return names;
}

}  // namespace

// Both folders are checked before anything is read, and only panel folders holding a panel.cfg are
// kept. Each panel then gets both passes, and the exit code depends only on whether any error was
// reported.
int CheckAircraft(const CheckOptions& options, Report* report, std::string* why) {
    std::wstring aircraft = WithoutTrailingSlash(options.aircraft);
    std::wstring gauges = WithoutTrailingSlash(options.gauges);
    if (!IsFolder(aircraft)) {
        *why = "no such folder: " + Utf8(options.aircraft);
        return ExitNotRun;
    }
    if (!gauges.empty() && !IsFolder(gauges)) {
        *why = "no such Gauges folder: " + Utf8(options.gauges);
        return ExitNotRun;
    }
    Checker checker{&options, report, {}, 0};
    std::string aircraftShown = Utf8(aircraft);
    for (const std::wstring& folder : PanelFolders(aircraft)) {
        PanelFile panel;
        panel.path = aircraft + L"\\" + folder + L"\\panel.cfg";
        if (!IsFile(panel.path)) continue;
        panel.shown = aircraftShown + "\\" + Utf8(folder) + "\\panel.cfg";
        panel.folders.panel = aircraft + L"\\" + folder;
        panel.folders.panelShown = aircraftShown + "\\" + Utf8(folder);
        panel.folders.gauges = gauges;
        panel.folders.gaugesShown = Utf8(gauges);
        checker.panels.push_back(panel);
    }
    if (checker.panels.empty()) {
        *why = "no panel.cfg in " + aircraftShown + "\\panel or in a panel.* folder beside it";
        return ExitNotRun;
    }
    for (size_t i = 0; i < checker.panels.size(); ++i) {
        // A panel.cfg that cannot be opened gets one error, and neither pass runs on it.
        FILE* probe = _wfopen(checker.panels[i].path.c_str(), L"rb");
        if (!probe) {
            Emit(report, {checker.panels[i].shown, 0, Severity::Error, "", "cannot be opened: nothing in it checked"});
            continue;
        }
        std::fclose(probe);
        CheckPanel(&checker, i);
    }
    Finish(report, static_cast<int>(checker.panels.size()), checker.gaugeFiles);
    // Warnings and notes do not change the exit code.
    return report->errors ? ExitErrors : ExitClean;
}

}  // namespace panelcheck
