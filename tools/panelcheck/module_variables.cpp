/*
 * Builds one constant table of the modules' variables by expanding the row lists of
 * panel_variables.h through the macros below, tagging each row with its role, its units and, for
 * masked rows, its bit. Lookups scan that table by name ignoring case, by nearest near miss, and
 * by indexed families rebuilt from the names that carry a colon. JudgeName tries these in a fixed
 * order to classify a name written in a script. RowBits collects the masked rows' bits.
 */
#include "module_variables.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "panel_variables.h"
#include "text_matching.h"

namespace panelcheck {
namespace {

// Expands a units word given through another macro before it becomes text.
#define PANELCHECK_UNITS_TEXT(units) BRIDGE_UNITS_TEXT(units)
// Each helper turns one list item into an initializer ending in a comma, so a list macro expands
// into a run of rows. Only masked rows keep a bit; every other row has maskBit 0, which RowBits
// relies on.
#define PANELCHECK_SOUND(name, file) {name, SOUND_VARIABLE_UNITS, VariableRole::Sound, 0},
#define PANELCHECK_MASKED(name, units, bit, definition) {name, BRIDGE_UNITS_TEXT(units), VariableRole::MaskedRow, bit},
#define PANELCHECK_FRAME(name, units, bit, definition) {name, BRIDGE_UNITS_TEXT(units), VariableRole::FrameRow, 0},
#define PANELCHECK_OUTPUT(name, units) {name, units, VariableRole::TrafficOutput, 0},

// Callers keep per-variable flags by position in this array, so its order is the index they use.
const ModuleVariable Variables[] = {
    SOUND_SLOTS(PANELCHECK_SOUND)
    {UPDATE_MASK_VARIABLE, PANELCHECK_UNITS_TEXT(UPDATE_MASK_UNITS), VariableRole::UpdateMask, 0},
    MASKED_BRIDGE_ROWS(PANELCHECK_MASKED)
    FRAME_BRIDGE_ROWS(PANELCHECK_FRAME)
    {TRAFFIC_UPDATE_VARIABLE, TRAFFIC_UPDATE_UNITS, VariableRole::TrafficUpdate, 0},
    {TRAFFIC_STATE_VARIABLE, TRAFFIC_STATE_UNITS, VariableRole::TrafficOutput, 0},
    TRAFFIC_OUTPUTS(PANELCHECK_OUTPUT)
};
const int VariableCount = static_cast<int>(sizeof(Variables) / sizeof(Variables[0]));

// Casting to unsigned char keeps negative char values out of std::isdigit.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "PAYLOAD STATION WEIGHT:14" gives base "PAYLOAD STATION WEIGHT" and "14";
// a name without an index gives itself and "".
void SplitIndex(const std::string& name, std::string* base, std::string* index) {
    // Trailing digits become the index; then any run of separators before them is dropped. "ENG ON
    // FIRE 1" gives "ENG ON FIRE" and "1", and an all-digit name such as "12" gives an empty base.
    std::string text = Trim(name);
    size_t end = text.size();
    while (end > 0 && IsDigit(text[end - 1])) --end;
    *index = text.substr(end);
    while (end > 0 && (text[end - 1] == ':' || text[end - 1] == ' ' || text[end - 1] == '_' || text[end - 1] == '-' ||
                       text[end - 1] == '#' || text[end - 1] == '.'))
        --end;
    *base = text.substr(0, end);
}

// Rebuilt on every call from the names holding a colon. The text before the last colon is the base
// and atoi of the rest is the index, and each base keeps only the lowest and highest index seen.
// "ENG ON FIRE:1" and ":2" give one family spanning 1 to 2; gaps are not recorded.
std::vector<VariableFamily> Families() {
    std::vector<VariableFamily> families;
    for (const ModuleVariable& variable : Variables) {
        std::string name = variable.name;
        size_t colon = name.rfind(':');
        if (colon == std::string::npos) continue;
        std::string base = name.substr(0, colon);
        int index = std::atoi(name.c_str() + colon + 1);
        bool found = false;
        for (VariableFamily& family : families) {
            if (family.base != base) continue;
            found = true;
            if (index < family.lowest) family.lowest = index;
            if (index > family.highest) family.highest = index;
        }
        if (!found) families.push_back({base, index, index});
    }
    return families;
}

}  // namespace

const ModuleVariable* ModuleVariables(int* count) {
    *count = VariableCount;
    return Variables;
}

const ModuleVariable* FindModuleVariable(const std::string& name) {
    std::string lower = Lower(Trim(name));
    for (const ModuleVariable& variable : Variables)
        if (Lower(variable.name) == lower) return &variable;
    return nullptr;
}

const ModuleVariable* NearMissOf(const std::string& name) {
    const ModuleVariable* best = nullptr;
    // Any near miss can win, since 1000 exceeds the 999 limit. On equal distances the first
    // variable in table order is kept.
    int bestDistance = 1000;
    for (const ModuleVariable& variable : Variables) {
        if (!IsNearMiss(name, variable.name)) continue;
        int distance = EditDistance(Lower(Trim(name)), Lower(variable.name), 999);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &variable;
        }
    }
    return best;
}

bool LooksLikeFamily(const std::string& name, VariableFamily* family) {
    // An exact name is never a look-alike. The index is not compared with the family's range: only
    // the base, reduced by LettersAndDigits, must equal a family base reduced the same way. An
    // empty reduced base matches nothing.
    if (FindModuleVariable(name)) return false;
    std::string base, index;
    SplitIndex(name, &base, &index);
    std::string letters = LettersAndDigits(base);
    if (letters.empty()) return false;
    for (const VariableFamily& candidate : Families()) {
        if (LettersAndDigits(candidate.base) != letters) continue;
        *family = candidate;
        return true;
    }
    return false;
}

NameVerdict JudgeName(const std::string& name) {
    NameVerdict verdict;
    // The assignment both stores the variable and tests it.
    if ((verdict.variable = FindModuleVariable(name))) {
        verdict.kind = NameVerdict::Module;
        return verdict;
    }
    const ModuleVariable* meant = NearMissOf(name);
    // Other blanks or punctuation around the same letters name the variable
    // meant ("ENG ON FIRE 1"); only then is an index outside the family's
    // range a look-alike.
    if (meant && LettersAndDigits(name) == LettersAndDigits(meant->name)) {
        verdict.kind = NameVerdict::NearMiss;
        verdict.variable = meant;
    } else if (LooksLikeFamily(name, &verdict.family)) {
        verdict.kind = NameVerdict::FamilyLookAlike;
    } else if (meant) {
        verdict.kind = NameVerdict::NearMiss;
        verdict.variable = meant;
    }
    return verdict;
}

// Only masked rows carry a nonzero bit, so this is the union of their bits.
uint32_t RowBits() {
    uint32_t bits = 0;
    for (const ModuleVariable& variable : Variables) bits |= variable.maskBit;
    return bits;
}

}  // namespace panelcheck
