// panelcheck's rules one at a time: the host's units, what a name is to the
// modules, what a script reads and writes, and a panel.cfg gauge line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_units.h"
#include "module_variables.h"
#include "panel_config.h"
#include "script_scan.h"

using namespace panelcheck;

namespace {

// Each row pairs a unit as a script writes it with the unit the host lists for the variable, and
// expects the verdict CompareUnits gives; blank or empty text counts as Missing, not Unknown.
TEST(PanelcheckUnits, ComparedByKindAsTheHostListsThem) {
    struct Case {
        const char* written;
        const char* expected;
        UnitMatch match;
    };
    const Case cases[] = {
        {"Gallons", "GALLONS", UnitMatch::Same},
        {"  nautical   miles ", "NMILES", UnitMatch::Same},  // synonyms; case and blanks do not matter
        {"boolean", "BOOL", UnitMatch::Same},
        {"inHg", "inches of mercury", UnitMatch::Same},
        {"sq ft", "square feet", UnitMatch::Same},
        {"m3", "cubic meters", UnitMatch::Same},
        {"liters", "GALLONS", UnitMatch::Converted},
        {"kg", "POUNDS", UnitMatch::Converted},
        {"feet", "METERS", UnitMatch::Converted},
        {"radians", "DEGREES", UnitMatch::Converted},
        {"number", "ENUM", UnitMatch::ReadOneToOne},
        {"number", "BOOL", UnitMatch::ReadOneToOne},
        {"pounds", "GALLONS", UnitMatch::OtherKind},
        {"nm", "NMILES", UnitMatch::OtherKind},  // "nm" is the newton metre
        {"meters latitude", "METERS", UnitMatch::OtherKind},
        {"percent", "ENUM", UnitMatch::Undocumented},  // miscellaneous, but not said to read one to one
        {"mask", "NUMBER", UnitMatch::Undocumented},
        {"gallns", "GALLONS", UnitMatch::Unknown},
        {"0x8", "MASK", UnitMatch::Unknown},
        {"", "ENUM", UnitMatch::Missing},
        {"  ", "ENUM", UnitMatch::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.written) + " for " + c.expected);
        // Both sides are cast to int so a failing row prints the enumerator's number rather than
        // raw bytes.
        EXPECT_EQ(static_cast<int>(c.match), static_cast<int>(CompareUnits(c.written, c.expected)));
    }
    // A misspelt unit maps to the nearest listed name in lower case, and a word with no near match
    // gives an empty string.
    EXPECT_EQ("gallons", NearestUnitName("gallns"));
    EXPECT_EQ("", NearestUnitName("fathoms"));
}

// Each entry of the modules' variable table must name units that LookUpUnit finds; a negative unit
// index means the host does not list them.
TEST(PanelcheckUnits, EveryModuleUnitIsOneTheHostLists) {
    int count = 0;
    // The table's length comes back through count, so the loop below runs over exactly the entries
    // returned.
    const ModuleVariable* variables = ModuleVariables(&count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) EXPECT_GE(LookUpUnit(variables[i].units).unit, 0) << variables[i].name;
}

// JudgeName sorts a name into Module, NearMiss, FamilyLookAlike or Unrelated; case is ignored, but
// changed spacing, underscores or a dropped colon make a near miss.
TEST(PanelcheckNames, WhatANameIsToTheModules) {
    struct Case {
        const char* name;
        NameVerdict::Kind kind;
        const char* variable;  // the variable found or meant; the family's base for a look-alike
    };
    const Case cases[] = {
        {"Sound knob", NameVerdict::Module, "Sound knob"},
        {"sound KNOB", NameVerdict::Module, "Sound knob"},  // names ignore case
        {"ATC traffic dist", NameVerdict::Module, "ATC traffic dist"},
        {"ENG ON FIRE:2", NameVerdict::Module, "ENG ON FIRE:2"},
        {"Sound knobb", NameVerdict::NearMiss, "Sound knob"},
        {"Sound  knob", NameVerdict::NearMiss, "Sound knob"},
        {"Sound_knob", NameVerdict::NearMiss, "Sound knob"},
        {"SoundKnob", NameVerdict::NearMiss, "Sound knob"},
        {"Sound round swtich off", NameVerdict::NearMiss, "Sound round switch off"},
        {"ATC traffic updaet", NameVerdict::NearMiss, "ATC traffic update"},
        {"CLIENT_UPDATE_MASK", NameVerdict::NearMiss, "CLIENT UPDATE MASK"},
        {"sound_round_switch_off", NameVerdict::NearMiss, "Sound round switch off"},
        {"ENG ON FIRE 1", NameVerdict::NearMiss, "ENG ON FIRE:1"},
        {"ENG ON FIRE:3", NameVerdict::FamilyLookAlike, "ENG ON FIRE"},
        {"eng on fire:0", NameVerdict::FamilyLookAlike, "ENG ON FIRE"},
        {"PAYLOAD STATION WEIGHT:14", NameVerdict::FamilyLookAlike, "PAYLOAD STATION WEIGHT"},
        {"Sound primer:3", NameVerdict::FamilyLookAlike, "Sound primer"},
        {"Sound primer", NameVerdict::FamilyLookAlike, "Sound primer"},
        {"RECIP ENG STARTER TORQUE:3", NameVerdict::FamilyLookAlike, "RECIP ENG STARTER TORQUE"},
        {"Sound knob light", NameVerdict::Unrelated, ""},  // shares words with a module name
        {"Sound volume", NameVerdict::Unrelated, ""},
        {"ATC traffic", NameVerdict::Unrelated, ""},
        {"My own switch", NameVerdict::Unrelated, ""},
        {"FUEL TANK CENTER QUANTITY", NameVerdict::Unrelated, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameVerdict verdict = JudgeName(c.name);
        EXPECT_EQ(c.kind, verdict.kind);
        // What is checked depends on the kind: a look-alike is matched by its family's base, an
        // unrelated name has nothing to check, and the others compare the variable's name only
        // when a variable pointer came back.
        if (c.kind == NameVerdict::FamilyLookAlike)
            EXPECT_EQ(c.variable, verdict.family.base);
        else if (c.kind != NameVerdict::Unrelated && verdict.variable)
            EXPECT_STREQ(c.variable, verdict.variable->name);
    }
}

// An index of 99 lies outside the family, yet the family still reports the range the modules
// define, 1 to 13 here.
TEST(PanelcheckNames, FamiliesSpanTheModulesIndexes) {
    VariableFamily family;
    ASSERT_TRUE(LooksLikeFamily("PAYLOAD STATION WEIGHT:99", &family));
    EXPECT_EQ(1, family.lowest);
    EXPECT_EQ(13, family.highest);
}

// One expected variable use: constant is set when a plain decimal number stands directly before a
// write, ored when that number is combined with '|', and value matters only when constant is set.
struct ExpectedUse {
    std::string name, units;
    bool write;
    int line;
    bool constant, ored;
    double value;
};

std::vector<VariableUse> UsesOf(const std::string& script, bool stringParts) {
    std::vector<ScriptToken> tokens;
    if (stringParts)
        TokenizeStringParts(script, 10, false, &tokens);
    else
        TokenizeScript(script, 10, false, &tokens);
    std::vector<VariableUse> uses;
    // The callback is invoked once per use, so the vector keeps the scan order the cases compare
    // against.
    CollectUses(tokens, ScriptTime::Update, [&uses](const VariableUse& use) { uses.push_back(use); });
    return uses;
}

// In the mask row the read comes first and the write is a constant 8 that is ored; "600 1 +", a
// quoted '601', a hex literal or an A: variable before a write leave it non-constant, while A:, G:
// and K: references are not collected at all.
TEST(PanelcheckScripts, UsesAndTheConstantsWrittenBeforeThem) {
    struct Case {
        const char* script;
        bool stringParts;
        std::vector<ExpectedUse> uses;
    };
    const Case cases[] = {
        {"601 (>L:Sound knob, enum)", false, {{"Sound knob", "enum", true, 10, true, false, 601}}},
        {"-1000000 (>L:RECIP ENG WASTEGATE POSITION:1,number)", false,
         {{"RECIP ENG WASTEGATE POSITION:1", "number", true, 10, true, false, -1000000}}},
        {"(L:CLIENT UPDATE MASK, mask) 8 | (>L:CLIENT UPDATE MASK, mask)", false,
         {{"CLIENT UPDATE MASK", "mask", false, 10, false, false, 0},
          {"CLIENT UPDATE MASK", "mask", true, 10, true, true, 8}}},
        // Only plain decimal numbers count: hexadecimal is not documented.
        {"0x8 (>L:CLIENT UPDATE MASK, mask)", false, {{"CLIENT UPDATE MASK", "mask", true, 10, false, false, 0}}},
        {"'601' (>L:Sound knob, enum)", false, {{"Sound knob", "enum", true, 10, false, false, 0}}},
        {"(A:AIRSPEED INDICATED, knots) (>L:Sound wind, enum)", false,
         {{"Sound wind", "enum", true, 10, false, false, 0}}},
        {"600 1 + (>L:Sound knob, enum)", false, {{"Sound knob", "enum", true, 10, false, false, 0}}},
        {"(L:Sound wind)", false, {{"Sound wind", "", false, 10, false, false, 0}}},
        {"(A:FUEL TANK LEFT AUX QUANTITY, gallons) (G:Var1) (>K:TOGGLE_MASTER_BATTERY)", false, {}},
        {"\n  (L:Sound wind, enum) 10 % 2 ==\n  if{\n    2 (>L:Sound wind, enum)\n  }", false,
         {{"Sound wind", "enum", false, 11, false, false, 0}, {"Sound wind", "enum", true, 13, true, false, 2}}},
        {"Bearing %((L:ATC traffic dir, degrees))%!03d!\n%((L:ATC traffic dist,nmiles))%!4.1f! nm (L:not script, enum)",
         true,
         {{"ATC traffic dir", "degrees", false, 10, false, false, 0},
          {"ATC traffic dist", "nmiles", false, 11, false, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<VariableUse> uses = UsesOf(c.script, c.stringParts);
        // This is an ASSERT so a count mismatch ends the case before uses[i] is indexed past
        // either vector.
        ASSERT_EQ(c.uses.size(), uses.size());
        for (size_t i = 0; i < uses.size(); ++i) {
            EXPECT_EQ(c.uses[i].name, uses[i].name);
            EXPECT_EQ(c.uses[i].units, uses[i].units);
            EXPECT_EQ(c.uses[i].write, uses[i].write);
            EXPECT_EQ(c.uses[i].line, uses[i].line);
            EXPECT_EQ(c.uses[i].constant, uses[i].constant);
            EXPECT_EQ(c.uses[i].ored, uses[i].ored);
            // A non-constant use has no meaningful value, so value is compared only when the row
            // expects a constant.
            if (c.uses[i].constant) EXPECT_EQ(c.uses[i].value, uses[i].value);
        }
    }
}

// A gauge line splits at '!' into file and gauge, then at commas; a parameter exists only after a
// fifth comma-separated field.
TEST(PanelcheckPanelConfig, GaugeLineFields) {
    struct Case {
        const char* value;
        const char* file;
        const char* gauge;
        bool hasParameter;
        const char* parameter;
    };
    // Everything after the fifth field stays one parameter, so "64,025" is kept whole; a trailing
    // comma gives a parameter that is present but empty, and a value without '!' leaves file and
    // gauge empty.
    const Case cases[] = {
        {"Varnek_Q7T2!TrafficInfo, 0, 0, 1, 1, 64025", "Varnek_Q7T2", "TrafficInfo", true, "64025"},
        {"Varnek_Q7T2!TrafficInfo,0,0,1,1,64,025", "Varnek_Q7T2", "TrafficInfo", true, "64,025"},
        {"Varnek_Q7T2!Main, 0, 0, 1, 1", "Varnek_Q7T2", "Main", false, ""},
        {"Q7T2_Samples!q7t2_traffic, 10, 10", "Q7T2_Samples", "q7t2_traffic", false, ""},
        {"Varnek_Q7T2!TrafficInfo, 0, 0, 1, 1,", "Varnek_Q7T2", "TrafficInfo", true, ""},
        {"no_bang, 0, 0", "", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PanelEntry entry;
        ParseGaugeValue(c.value, &entry);
        EXPECT_EQ(c.file, entry.file);
        EXPECT_EQ(c.gauge, entry.gauge);
        EXPECT_EQ(c.hasParameter, entry.hasParameter);
        EXPECT_EQ(c.parameter, entry.parameter);
    }
}

}  // namespace
