// The host's units: the unit names it accepts, grouped into kinds (families)
// and synonyms, and what happens when a script uses another unit than the
// one a variable is read in.
#pragma once

#include <string>

namespace panelcheck {

struct UnitName {
    int family = -1;  // index of its kind; -1 when the host lists no such unit
    int unit = -1;    // index of the unit among all units; synonyms share it
};

// Case and runs of blanks do not matter: "Gallons", "gallons" and "GALLONS"
// are one name.
UnitName LookUpUnit(const std::string& text);
const char* FamilyName(int family);
// The unit's first name in the host's list, as a script would write it.
std::string UnitDisplayName(int unit);
// The listed unit nearest to a name the host does not know, or "" when none
// is near.
std::string NearestUnitName(const std::string& text);

enum class UnitMatch {
    Same,          // the same unit or a synonym
    Converted,     // the same kind, which the host converts by a factor
    ReadOneToOne,  // two Miscellaneous units that tutorials say read 1:1
    Undocumented,  // two other Miscellaneous units: whether one reads as the other is not documented
    OtherKind,     // another kind
    Unknown,       // the script's unit is not one the host lists
    Missing,       // the script names no unit
};
UnitMatch CompareUnits(const std::string& written, const std::string& expected);

}  // namespace panelcheck
