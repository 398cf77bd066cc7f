// panelcheck run as an author runs it, on a fixture aircraft that holds each
// mistake once (both gauge schemas, a cabinet gauge, a file that does not
// parse, panel.cfg mistakes in two panel folders), and on clean input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "test_paths.h"

namespace {

std::string Fixture(const std::string& relative) { return std::string(FIXTURE_ROOT) + "\\" + relative; }

ChildRun RunPanelcheck(const std::vector<std::string>& arguments) {
    std::string scratch = MakeScratchFolder("panelcheck");
    ChildRun run = RunTool("panelcheck.exe", arguments, scratch, scratch);
    EXPECT_TRUE(run.started) << "error " << GetLastError();
    return run;
}

// file (the end of its path) | line | severity | variable
using Key = std::tuple<std::string, int, std::string, std::string>;

std::string Show(const Key& key) {
    return std::get<0>(key) + ":" + std::to_string(std::get<1>(key)) + ": " + std::get<2>(key) + " [" +
           std::get<3>(key) + "]";
}

const char* const OlderGauge = "panel\\Fixture_Older\\older_mistakes.xml";
const char* const SimBaseGauge = "Gauges\\Fixture_SimBase\\simbase_mistakes.xml";
const char* const CabinetGauge = "Gauges\\Fixture_Cab.cab\\cab_gauge.xml";
const char* const BrokenGauge = "panel\\Fixture_Older\\broken.xml";
const char* const MainPanel = "Fixture_Twin\\panel\\panel.cfg";
const char* const VariantPanel = "Fixture_Twin\\panel.1\\panel.cfg";
const char* const OrderPanel = "Fixture_Twin\\panel.2\\panel.cfg";

// Every error and warning the fixture must give, and no other.
const std::vector<Key> ExpectedProblems = {
    {OlderGauge, 8, "error", "ENG ON FIRE:3"},                  // family look-alike, older schema
    {OlderGauge, 24, "error", "FUEL TANK LEFT AUX QUANTITY"},   // pounds for gallons
    {OlderGauge, 27, "error", "Sound wind"},                    // no units
    {OlderGauge, 28, "error", "FUEL TANK RIGHT MAIN QUANTITY"}, // units the host does not list
    {OlderGauge, 29, "warning", "CLIENT UPDATE MASK"},          // percent for mask
    {OlderGauge, 34, "error", "Sound knobb"},                   // near miss
    {OlderGauge, 37, "warning", "Sound knob"},                  // 6001: -60 dB
    {OlderGauge, 40, "warning", "Sound lever"},                 // 12002: beyond 10000
    {OlderGauge, 43, "warning", "CLIENT UPDATE MASK"},          // bit 0x80 requests no row
    {OlderGauge, 46, "warning", "CLIENT UPDATE MASK"},          // a row no gauge writes
    {OlderGauge, 52, "warning", "Sound knob"},                  // 8001 through a macro
    {OlderGauge, 52, "error", "Sound primer:3"},                // family look-alike
    {OlderGauge, 55, "warning", "Sound springloaded"},          // -2 does not loop
    {OlderGauge, 55, "error", "Sound  button"},                 // spacing
    {SimBaseGauge, 17, "error", "ATC traffic updaet"},          // near miss, SimBase schema
    {SimBaseGauge, 26, "error", "PAYLOAD STATION WEIGHT:14"},   // family look-alike
    {SimBaseGauge, 27, "warning", "CLIENT UPDATE MASK"},        // | 65536: station 1, which no gauge writes
    {SimBaseGauge, 28, "error", "SOUND_ROUND_SWITCH_OFF"},      // punctuation for blanks
    {SimBaseGauge, 35, "warning", "Sound wiper"},               // 4002: -40 dB
    {SimBaseGauge, 36, "error", "RECIP ENG STARTER TORQUE:1"},  // a torque unit for a number
    {CabinetGauge, 5, "warning", "Sound round switch"},         // 10001: silence
    {BrokenGauge, 5, "error", ""},                              // does not parse
    {MainPanel, 11, "error", "ATC traffic update"},             // created only below TrafficInfo
    {MainPanel, 13, "warning", ""},                             // Main twice
    {MainPanel, 14, "error", ""},                               // Varnek_Q7T2!Mian
    {MainPanel, 17, "warning", ""},                             // gauge not found
    {MainPanel, 18, "error", ""},                               // Quillet!keyquil
    {MainPanel, 20, "error", ""},                               // Varnek_Q7T3!Main
    {MainPanel, 23, "error", ""},                               // parameter 500: period 0
    {MainPanel, 23, "warning", "ATC traffic update"},           // created only in another window
    {VariantPanel, 5, "error", ""},                             // no Main
    {VariantPanel, 5, "error", "ATC traffic update"},           // created by no gauge
    {OrderPanel, 4, "error", "ATC traffic update"},             // created only in a window listed later
    {OrderPanel, 8, "error", "ATC traffic update"},             // created above only on a click
};

// Notes the fixture must give among others.
const std::vector<Key> ExpectedNotes = {
    {OlderGauge, 14, "note", "ATC traffic alt"},               // feet for meters
    {OlderGauge, 19, "note", "Sound toggle switch"},           // read, never written
    {OlderGauge, 49, "note", "FUEL TANK LEFT MAIN QUANTITY"},  // liters for gallons
    {OlderGauge, 49, "note", "Sound click"},                   // number for enum
    {SimBaseGauge, 13, "note", "ATC traffic dir"},             // radians for degrees
    {SimBaseGauge, 22, "note", "ENG ON FIRE:1"},               // number for bool
    {MainPanel, 11, "note", ""},                               // 64025 decoded
    {VariantPanel, 5, "note", ""},                             // the defaults
    {OrderPanel, 4, "note", ""},                               // 16020
};

Key KeyOf(const nlohmann::json& finding) {
    std::string file = finding.value("file", "");
    for (const char* known : {OlderGauge, SimBaseGauge, CabinetGauge, BrokenGauge, MainPanel, VariantPanel, OrderPanel}) {
        std::string suffix = known;
        if (file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
            file = suffix;
    }
    return Key{file, finding.value("line", -1), finding.value("severity", "?"), finding.value("variable", "?")};
}

nlohmann::json RunOnFixture() {
    ChildRun run = RunPanelcheck({Fixture("Fixture_Twin"), "--gauges", Fixture("Gauges"), "--json"});
    EXPECT_EQ(1u, run.exitCode) << run.err;
    nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_TRUE(list.is_array()) << run.out;
    return list.is_array() ? list : nlohmann::json::array();
}

TEST(PanelcheckAircraft, EachMistakeOnItsLineWithItsSeverityAndNothingElse) {
    std::multiset<Key> problems;
    for (const nlohmann::json& finding : RunOnFixture()) {
        Key key = KeyOf(finding);
        EXPECT_FALSE(finding.value("message", "").empty()) << Show(key);
        if (std::get<2>(key) != "note") problems.insert(key);
    }
    std::multiset<Key> expected(ExpectedProblems.begin(), ExpectedProblems.end());
    for (const Key& key : expected)
        EXPECT_EQ(expected.count(key), problems.count(key)) << "expected " << Show(key);
    for (const Key& key : problems) EXPECT_EQ(1u, expected.count(key)) << "not expected: " << Show(key);
}

TEST(PanelcheckAircraft, NotesOnConvertedUnitsUnplayedSoundsAndTheTrafficParameter) {
    std::multiset<Key> notes;
    for (const nlohmann::json& finding : RunOnFixture()) notes.insert(KeyOf(finding));
    for (const Key& key : ExpectedNotes) EXPECT_EQ(1u, notes.count(key)) << Show(key);
}

TEST(PanelcheckAircraft, MessagesSayWhatToWriteInstead) {
    struct Case {
        Key key;
        const char* words;
    };
    const Case cases[] = {
        {{OlderGauge, 34, "error", "Sound knobb"}, "did you mean \"Sound knob\"?"},
        {{OlderGauge, 37, "warning", "Sound knob"}, "6001 plays once at -60 dB: near silence; 601 plays once at -6 dB"},
        {{OlderGauge, 24, "error", "FUEL TANK LEFT AUX QUANTITY"}, "(>L:FUEL TANK LEFT AUX QUANTITY, gallons)"},
        {{OlderGauge, 40, "warning", "Sound lever"}, "lies beyond 10000 (-100 dB), which the sound device refuses"},
        {{OlderGauge, 43, "warning", "CLIENT UPDATE MASK"}, "0x80"},
        {{OlderGauge, 8, "error", "ENG ON FIRE:3"}, "it has \"ENG ON FIRE:1\" to \"ENG ON FIRE:2\""},
        {{SimBaseGauge, 28, "error", "SOUND_ROUND_SWITCH_OFF"}, "did you mean \"Sound round switch off\"?"},
        {{MainPanel, 14, "error", ""}, "did you mean Varnek_Q7T2!Main?"},
        {{MainPanel, 11, "note", ""}, "reaches 64, within 25 nm"},
        {{OrderPanel, 4, "error", "ATC traffic update"}, "written only by gauges listed after TrafficInfo"},
        {{OrderPanel, 8, "error", "ATC traffic update"}, "only on a click or a key"},
        {{MainPanel, 23, "warning", "ATC traffic update"}, "windows listed before this one"},
        // What restarts a module is its next load; whether a reload of the
        // aircraft unloads it is not documented, so no message promises that.
        {{OrderPanel, 4, "error", "ATC traffic update"}, "switches itself off until the module is loaded again"},
        {{MainPanel, 13, "warning", ""}, "the module shuts down until it is loaded again"},
    };
    nlohmann::json list = RunOnFixture();
    for (const Case& c : cases) {
        bool found = false;
        for (const nlohmann::json& finding : list)
            if (KeyOf(finding) == c.key && finding.value("message", "").find(c.words) != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << Show(c.key) << " saying " << c.words;
    }
}

TEST(PanelcheckAircraft, TextLinesAsCompilersPrintThemThenASummary) {
    ChildRun run = RunPanelcheck({Fixture("Fixture_Twin"), "--gauges", Fixture("Gauges")});
    EXPECT_EQ(1u, run.exitCode);
    std::istringstream lines(run.out);
    std::string line, last;
    static const std::regex finding(R"(^.+:[0-9]+: (error|warning|note): .+$)");
    int findings = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows console program's line ends
        if (!last.empty()) {
            EXPECT_TRUE(std::regex_match(last, finding)) << last;
            ++findings;
        }
        last = line;
    }
    EXPECT_GT(findings, 0);
    EXPECT_TRUE(std::regex_match(last, std::regex(R"(^panelcheck: [0-9]+ errors, [0-9]+ warnings, [0-9]+ notes in 3 panel\.cfg files and 7 XML gauges$)")))
        << last;
    EXPECT_NE(std::string::npos, run.out.find(std::string(MainPanel) + ":14: error: "));
}

TEST(PanelcheckAircraft, ExitStatusSaysWhetherItRanAndFoundErrors) {
    std::string empty = MakeScratchFolder("panelcheck-empty");
    std::string warningsOnly = MakeScratchFolder("panelcheck-warnings");
    CreateDirectoryA((warningsOnly + "\\panel").c_str(), nullptr);
    WriteFileBytes(warningsOnly + "\\panel\\panel.cfg",
                   "[Window00]\r\ngauge00=Varnek_Q7T2!Main, 0, 0, 1, 1\r\ngauge01=Nowhere!nothing, 0, 0, 1, 1\r\n");
    struct Case {
        std::vector<std::string> arguments;
        unsigned status;
        const char* words;  // on standard error, or on standard output for --help
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: panelcheck AIRCRAFT_FOLDER"},
        {{warningsOnly, "--gauges", empty}, 0, "warning: gauge Nowhere!nothing not found"},
        {{Fixture("Fixture_Twin")}, 1, ""},
        {{}, 2, "no aircraft folder given"},
        {{empty + "\\absent"}, 2, "no such folder"},
        {{empty}, 2, "no panel.cfg"},
        {{warningsOnly, "--gauges", empty + "\\absent"}, 2, "no such Gauges folder"},
        {{warningsOnly, "--gauges"}, 2, "--gauges needs"},
        {{warningsOnly, "--verbose"}, 2, "unknown option --verbose"},
        {{warningsOnly, empty}, 2, "one aircraft folder at a time"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        SCOPED_TRACE(shown);
        ChildRun run = RunPanelcheck(c.arguments);
        EXPECT_EQ(c.status, run.exitCode) << run.out << run.err;
        EXPECT_NE(std::string::npos, (c.status == 2 ? run.err : run.out).find(c.words)) << run.out << run.err;
    }
}

}  // namespace
