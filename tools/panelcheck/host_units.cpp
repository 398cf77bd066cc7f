// The host's unit names by kind, as its documentation of simulation
// variables and units lists them. In a row, "," joins synonyms of one unit
// and ";" separates units; "(s)" and "(es)" give both forms ("mile(s)" is
// "mile" and "miles").
#include "host_units.h"

#include <vector>

#include "text_matching.h"

namespace panelcheck {
namespace {

// One row of the table below: a kind's heading and its units, in the row syntax that the file's
// opening comment gives.
struct FamilyRow {
    const char* name;
    const char* units;
};

// Table order fixes each unit's index, because Entries numbers the ';'-separated groups from 0
// across all rows in turn. Adding or moving a group renumbers every unit after it. Miscellaneous
// must stay the last row, since MiscellaneousFamily is taken as the last index.
const FamilyRow Families[] = {
    {"distance",
     "meter,meters,m; centimeter(s),cm; kilometer(s),km; millimeter(s); mile(s); decimile(s); "
     "nautical mile(s),nmile,nmiles; decinmile(s); foot,feet,ft; inch,inches,in; yard(s)"},
    {"area",
     "square inch(es),sq inch(es),inch(es)2,square in,sq in,in2; "
     "square foot,square feet,sq foot,sq feet,foot2,feet2,square ft,sq ft,ft2; "
     "square yard(s),sq yard(s),yard(s)2,square yd,sq yd,yd2; "
     "square meter(s),sq meter(s),meter(s)2,square m,sq m,m2; "
     "square centimeter(s),sq centimeter(s),centimeter(s)2,square cm,sq cm,cm2; "
     "square kilometer(s),sq kilometer(s),kilometer(s)2,square km,sq km,km2; "
     "square millimeter(s),sq millimeter(s),millimeter(s)2,square mm,sq mm,mm2; square mile(s)"},
    {"volume",
     "cubic inch(es),cu inch(es),inch(es)3,cubic in,cu in,in3; "
     "cubic foot,cubic feet,cu foot,cu feet,foot3,feet3,cubic ft,cu ft,ft3; "
     "cubic yard(s),cu yard(s),yard(s)3,cubic yd,cu yd,yd3; "
     "cubic millimeter(s),cu millimeter(s),millimeter(s)3,cubic mm,cu mm,mm3; "
     "cubic centimeter(s),cu centimeter(s),centimeter(s)3,cubic cm,cu cm,cm3; "
     "cubic meter(s),cu meter(s),meter(s)3,cubic m,cu m,m3,meter(s) cubed; "
     "cubic kilometer(s),cu kilometer(s),kilometer(s)3,cubic km,cu km,km3; "
     "cubic mile(s); liter(s); gallon(s); quart(s)"},
    {"temperature", "kelvin; rankine; farenheit,fahrenheit; celsius"},
    {"angle", "radian(s); round(s); degree(s); degree latitude; degree longitude; grad(s)"},
    {"global position", "degree(s) latitude; degree(s) longitude; meter(s) latitude"},
    {"angular velocity",
     "radian(s) per second; revolution(s) per minute,rpm,rpms; minute(s) per round; "
     "nice minute(s) per round; degree(s) per second"},
    {"speed",
     "meter per second,meters/second,m/s; meter(s) per minute; feet/second; feet/minute,ft/min; "
     "kilometer(s)/hour,kilometers per hour,kph; knot(s); mile(s) per hour,mph; mach(s)"},
    {"acceleration", "meter(s) per second squared; gforce,g force; feet per second squared,foot per second squared"},
    {"time", "second(s); minute(s); hour(s); day(s); hour(s) over 10; year(s)"},
    {"power", "watt(s); ft lb per second"},
    {"volume rate", "meter(s) cubed per second; gallon(s) per hour,gph; liter(s) per hour"},
    {"weight", "kilogram(s),kg; slug(s),geepound(s); pound(s),lbs"},
    {"weight rate", "kilogram(s) per second; pound(s) per hour"},
    {"electric current", "ampere(s),amp(s)"},
    {"electric potential", "volt(s)"},
    {"frequency", "hertz,hz; kilohertz,khz; megahertz,mhz; frequency bcd32; frequency bcd16; frequency adf bcd32"},
    {"density",
     "kilogram(s) per cubic meter; slug(s) per cubic feet,slug(s) per cubic foot,slug/ft3; "
     "pound(s) per gallon,lbs/gallon"},
    {"pressure",
     "pascal(s),pa; newton(s) per square meter; kilopascal,kpa; kilogram force per square centimeter,kgfsqcm; "
     "millimeter(s) of mercury,mmhg; centimeter(s) of mercury,cmhg; inch(es) of mercury,inhg; "
     "atmosphere(s),atm; millimeter(s) of water; pound-force per square inch,psi; "
     "pound-force per square foot,psf; bar(s); millibar(s),mbar(s),hectopascal(s); boost cmhg; boost inhg; "
     "boost psi; slug(s) feet squared; kilogram(s) meter squared"},
    {"torque", "newton meter,nm; foot-pound(s),foot pound,ft-lbs; lbf-feet; kilogram meter(s),kgf meter(s); poundal feet"},
    {"miscellaneous",
     "part; half(s); third(s); percent,percentage; percent over 100; bel(s); decibel(s); more_than_a_half; times; "
     "ratio; number(s); scaler; position; enum; bool,boolean; bco16; mask; flags; string; per radian; per degree"},
};
// The index of the last row (20 for the 21 rows here). FamilyName and Entries also use it as the
// highest valid family.
const int MiscellaneousFamily = static_cast<int>(sizeof(Families) / sizeof(Families[0])) - 1;
// Miscellaneous units are not interchangeable, but tutorials describe these
// as read one to one.
const char* const OneToOneUnits[] = {"part", "number", "enum", "bool"};

// One spelling of one unit. Entries share `unit` when they are synonyms or the two forms of a
// "(s)" name, and `family` is the row they came from.
struct Entry {
    std::string name;  // folded
    int family;
    int unit;
};

// Splits at every separator and trims each part. A text with no separator gives one part, and a
// separator at the end gives a trailing empty part: "a, b" split at ',' gives "a" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// "inch(es) of mercury" gives "inch of mercury" and "inches of mercury".
void AddForms(const std::string& name, int family, int unit, std::vector<Entry>* entries) {
    // Each call resolves the first parenthesis and recurses on both results, so a name with n
    // groups gives 2^n forms. The form without the group is pushed first, which is why a unit's
    // first entry is "centimeter" rather than "centimeters".
    size_t open = name.find('(');
    if (open == std::string::npos) {
        // The stored form is folded, so LookUpUnit folds what it compares in the same way.
        entries->push_back({FoldBlanks(name), family, unit});
        return;
    }
    size_t close = name.find(')', open);
    AddForms(name.substr(0, open) + name.substr(close + 1), family, unit, entries);
    AddForms(name.substr(0, open) + name.substr(open + 1, close - open - 1) + name.substr(close + 1), family, unit,
             entries);
}

// Built on first use and then kept; a non-empty vector means the table has been read. `unit` runs
// on across rows, so "meter,meters,m" is unit 0 and "centimeter, centimeters, cm" all share unit
// 1.
const std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    if (!entries.empty()) return entries;
    int unit = 0;
    for (int family = 0; family <= MiscellaneousFamily; ++family) {
        for (const std::string& synonyms : Split(Families[family].units, ';')) {
            for (const std::string& name : Split(synonyms, ',')) AddForms(name, family, unit, &entries);
            ++unit;
        }
    }
    return entries;
}

// Only Miscellaneous units qualify. Each listed name is looked up again here, so "number" matches
// through the "number(s)" group and "bool" also covers its synonym "boolean".
bool ReadsOneToOne(const UnitName& unit) {
    if (unit.family != MiscellaneousFamily) return false;
    for (const char* name : OneToOneUnits)
        if (LookUpUnit(name).unit == unit.unit) return true;
    return false;
}

}  // namespace

// Linear scan over every spelling; the first folded match wins. A name not in the table returns
// the defaults, family and unit both -1.
UnitName LookUpUnit(const std::string& text) {
    std::string folded = FoldBlanks(text);
    for (const Entry& entry : Entries())
        if (entry.name == folded) return {entry.family, entry.unit};
    return {};
}

// Any index outside 0 to MiscellaneousFamily, including the -1 of an unlisted unit, gives
// "unknown".
const char* FamilyName(int family) {
    return family >= 0 && family <= MiscellaneousFamily ? Families[family].name : "unknown";
}

// Returns the unit's first entry in table order, which is the folded first synonym without its
// "(s)" ending. An index no entry has gives "".
std::string UnitDisplayName(int unit) {
    for (const Entry& entry : Entries())
        if (entry.unit == unit) return entry.name;
    return "";
}

// Only names that IsNearMiss accepts are measured. Only distances 0 to 2 can win, since the start
// value is 3 and EditDistance gets a limit of 2. On equal distances the entry earlier in the table
// is kept, because the test is strictly less.
std::string NearestUnitName(const std::string& text) {
    std::string best;
    int bestDistance = 3;
    for (const Entry& entry : Entries()) {
        if (!IsNearMiss(text, entry.name)) continue;
        int distance = EditDistance(FoldBlanks(text), entry.name, 2);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry.name;
        }
    }
    return best;
}

// The order of the tests decides the answer. An empty written unit is Missing before any lookup;
// an unlisted written unit is Unknown whatever was expected; synonyms are Same. When only the
// expected unit is unlisted, its family -1 differs, giving OtherKind. "feet" against "meters"
// gives Converted, "bool" against "number" gives ReadOneToOne, and "percent" against "number"
// gives Undocumented.
UnitMatch CompareUnits(const std::string& written, const std::string& expected) {
    if (Trim(written).empty()) return UnitMatch::Missing;
    UnitName a = LookUpUnit(written), b = LookUpUnit(expected);
    if (a.unit < 0) return UnitMatch::Unknown;
    if (a.unit == b.unit) return UnitMatch::Same;
    if (a.family != b.family) return UnitMatch::OtherKind;
    if (a.family != MiscellaneousFamily) return UnitMatch::Converted;
    return ReadsOneToOne(a) && ReadsOneToOne(b) ? UnitMatch::ReadOneToOne : UnitMatch::Undocumented;
}

}  // namespace panelcheck
