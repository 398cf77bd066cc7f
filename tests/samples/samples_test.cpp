// The sample gauges and the guide's XML talk to the systems module only
// through L: variables, and a misspelt name or a wrong unit fails silently in
// the simulator: the script writes a variable nobody reads. panelcheck is the
// tool that finds such mistakes, so the samples, placed as the guide says,
// and the guide's ```xml blocks must come out of it without an error. And
// panelcheck's view of the variables must be what the module really looked
// up, read and wrote in the headless host, in the units it used: the names
// come from what the host recorded while the module started, passed, pushed
// and scanned, never from a list kept here.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "aircraft.h"
#include "child_process.h"
#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "module_variables.h"
#include "panel_services.h"
#include "test_paths.h"
#include "traffic_service.h"

using namespace headless;
using namespace fakes;

namespace {

// The two inputs a script must set for the module to reach its masked rows
// and its traffic scan; everything else is discovered.
const char* const MaskInput = "CLIENT UPDATE MASK";
const char* const TrafficUpdateInput = "ATC traffic update";

// Names the module used, each with the units ids of its reads and writes.
using UsedNames = std::map<std::string, std::set<UnitsId>>;

void CollectUses(UsedNames* used) {
    for (const ServiceCall& call : Calls()) {
        if (call.entry == EntryFindNamedVar) (*used)[call.text];
        if ((call.entry == EntryGetNamedVarValue || call.entry == EntrySetNamedVarValue) && !call.text.empty())
            (*used)[call.text].insert(call.units);
    }
}

// One life of the module on a matching aircraft with traffic around: every
// name found so far exists, so that this life reads or writes it and finds
// what lies behind it (the traffic outputs are looked up only once "ATC
// traffic state" exists).
void LiveOnce(UsedNames* used) {
    ResetHost();
    InstallTrafficService();
    TrafficObject user, other;
    user.id = 1;
    user.user = true;
    user.engineRunning = true;
    other.id = 2;
    other.engineRunning = true;
    other.latitude = 0.5;
    other.longitude = 0.5;
    other.altitude = 1500;
    SetTrafficObjects({user, other});
    SetMatchingAircraft();
    for (const auto& entry : *used) SetNamedVar(entry.first, 0);
    SetNamedVar(MaskInput, -1);             // every row at once
    SetNamedVar(TrafficUpdateInput, 1000);  // past any period: scan now

    Module module;
    ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
    GaugeRecord* main = CreateGauge(module, "Main");
    GaugeRecord* traffic = CreateGauge(module, "TrafficInfo");
    ASSERT_NE(nullptr, main);
    ASSERT_NE(nullptr, traffic);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SendServiceMessage(main, ServicePreUpdate);
        SendServiceMessage(main, ServicePostUpdate);
        EXPECT_TRUE(DeliverSimConnectRecord(7)) << "the module did not start on the matching aircraft";
        SetNamedVar(TrafficUpdateInput, 1000);
        SendServiceMessage(traffic, ServicePreUpdate);
    }
    SendServiceMessage(main, ServiceDestroy);
    CollectUses(used);
    UnloadModule(&module);
}

const UsedNames& ModuleNames() {
    static UsedNames used;
    static bool done = false;
    if (done) return used;
    done = true;
    // Each life may reveal names that only the next one reaches; stop when a
    // life adds nothing.
    for (int life = 0; life < 6; ++life) {
        size_t before = used.size();
        LiveOnce(&used);
        if (used.size() == before) break;
    }
    return used;
}

// ---- panelcheck's view against the module's life ------------------------------

TEST(PanelAuthorMaterial, ModuleLifeRevealsItsVariables) {
    const UsedNames& known = ModuleNames();
    // One of each service, so that a life that went wrong (no start-up, no
    // scan, no masked push) shows here rather than as a wall of unknown names.
    for (const char* name : {"Sound wind", "FUEL TANK LEFT AUX QUANTITY", "RECIP ENG STARTER TORQUE:2",
                             "ATC traffic alt", "ATC traffic state", MaskInput, TrafficUpdateInput}) {
        auto found = known.find(name);
        ASSERT_NE(known.end(), found) << name;
        EXPECT_FALSE(found->second.empty()) << name << " was never read or written";
    }
}


TEST(PanelAuthorMaterial, PanelcheckKnowsExactlyTheVariablesTheModuleUses) {
    const UsedNames& used = ModuleNames();
    int count = 0;
    const panelcheck::ModuleVariable* variables = panelcheck::ModuleVariables(&count);
    std::set<std::string> listed;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(variables[i].name);
        listed.insert(variables[i].name);
        auto found = used.find(variables[i].name);
        ASSERT_NE(used.end(), found) << "panelcheck lists a variable the module never looks up";
        EXPECT_EQ(1u, found->second.count(UnitsIdOf(variables[i].units)))
            << "the module reads and writes it in other units than " << variables[i].units;
    }
    for (const auto& entry : used) EXPECT_EQ(1u, listed.count(entry.first)) << "panelcheck misses " << entry.first;
}

// ---- the texts the author copies, through panelcheck ---------------------------

std::string SourcePath(const std::string& relative) {
    std::string path = std::string(SOURCE_ROOT) + "/" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void CopyFolder(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search) << from;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyFolder(from + "\\" + name, to + "\\" + name);
        else
            ASSERT_TRUE(CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE)) << name;
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The ```xml blocks of a Markdown text.
std::vector<std::string> XmlBlocks(const std::string& markdown) {
    std::vector<std::string> blocks;
    size_t at = 0;
    while ((at = markdown.find("```xml\n", at)) != std::string::npos) {
        at += 7;
        size_t end = markdown.find("\n```", at);
        if (end == std::string::npos) break;
        blocks.push_back(markdown.substr(at, end - at) + "\n");
        at = end + 4;
    }
    return blocks;
}

struct PanelcheckRun {
    unsigned status = 99;
    nlohmann::json findings;
    std::string errors;  // every error, one a line
};

PanelcheckRun RunPanelcheck(const std::string& aircraft, const std::string& gauges) {
    PanelcheckRun result;
    ChildRun run = RunTool("panelcheck.exe", {aircraft, "--gauges", gauges, "--json"}, aircraft, aircraft);
    EXPECT_TRUE(run.started);
    result.status = run.exitCode;
    result.findings = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_TRUE(result.findings.is_array()) << run.out << run.err;
    if (!result.findings.is_array()) return result;
    for (const nlohmann::json& finding : result.findings)
        if (finding.value("severity", "") == "error") result.errors += finding.dump() + "\n";
    return result;
}

// The guide: samples\panel.cfg merged into the aircraft's panel\panel.cfg,
// Q7T2_Samples, Varnek_Q7T2.dll and Quillet.gau in the simulator's Gauges folder.
TEST(PanelAuthorMaterial, SamplesPlacedAsTheGuideSaysHaveNoError) {
    std::string root = MakeScratchFolder("samples-aircraft");
    std::string aircraft = root + "\\Q7T2", gauges = root + "\\Gauges";
    CreateDirectoryA(aircraft.c_str(), nullptr);
    CreateDirectoryA((aircraft + "\\panel").c_str(), nullptr);
    CreateDirectoryA(gauges.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(SourcePath("samples/panel.cfg").c_str(), (aircraft + "\\panel\\panel.cfg").c_str(), FALSE));
    CopyFolder(SourcePath("samples/Q7T2_Samples"), gauges + "\\Q7T2_Samples");
    for (const char* module : {"Varnek_Q7T2.dll", "Quillet.gau"})
        ASSERT_TRUE(CopyFileA(BuiltFile(module).c_str(), (gauges + "\\" + module).c_str(), FALSE)) << module;

    PanelcheckRun run = RunPanelcheck(aircraft, gauges);
    EXPECT_EQ(0u, run.status);
    EXPECT_EQ("", run.errors);
    // Each sample gauge was found and read: a gauge not found is a warning.
    for (const nlohmann::json& finding : run.findings)
        EXPECT_NE("warning", finding.value("severity", "")) << finding.dump();
}

// Each block of the guide, as the gauge it is or inside one, on a panel with
// the module's gauges.
TEST(PanelAuthorMaterial, GuideXmlHasNoError) {
    std::vector<std::string> blocks = XmlBlocks(ReadFileBytes(SourcePath("docs/panel-authors.md")));
    ASSERT_FALSE(blocks.empty()) << "the guide holds no xml block";
    std::string root = MakeScratchFolder("guide-aircraft");
    std::string aircraft = root + "\\Guide", gauges = root + "\\Gauges";
    CreateDirectoryA(aircraft.c_str(), nullptr);
    CreateDirectoryA((aircraft + "\\panel").c_str(), nullptr);
    CreateDirectoryA(gauges.c_str(), nullptr);
    CreateDirectoryA((gauges + "\\Guide_Blocks").c_str(), nullptr);
    std::string panel = "[Window00]\r\ngauge00=Varnek_Q7T2!Main, 0, 0, 1, 1\r\n";
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::string name = "block" + std::to_string(i + 1);
        std::string gauge = blocks[i].find("<Gauge") == std::string::npos
                                ? "<Gauge Name=\"" + name + "\" Version=\"1.0\">\n" + blocks[i] + "</Gauge>\n"
                                : blocks[i];
        WriteFileBytes(gauges + "\\Guide_Blocks\\" + name + ".xml", gauge);
        panel += "gauge" + std::to_string(i + 1) + "=Guide_Blocks!" + name + ", 0, 0, 10, 10\r\n";
    }
    WriteFileBytes(aircraft + "\\panel\\panel.cfg", panel);
    WriteFileBytes(gauges + "\\Varnek_Q7T2.dll", "");

    PanelcheckRun run = RunPanelcheck(aircraft, gauges);
    EXPECT_EQ(0u, run.status);
    EXPECT_EQ("", run.errors);
    for (const nlohmann::json& finding : run.findings)
        EXPECT_NE("warning", finding.value("severity", "")) << finding.dump();
}

}  // namespace
