// The sample gauges and the guide's XML talk to the systems module only
// through L: variables, and a misspelt name or a wrong unit fails silently in
// the simulator: the script writes a variable nobody reads. So every
// "(L:name, units)" found in samples/ and in the guide's ```xml blocks must be
// a name the module really looked up, read or wrote in the headless host,
// in units the module used for it. The names come from what the host
// recorded while the module started, passed, pushed and scanned, never from a
// list kept here.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "aircraft.h"
#include "fake_simconnect_access.h"
#include "headless_host.h"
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

// ---- the texts the author copies ---------------------------------------------

std::string SourcePath(const std::string& relative) {
    std::string path = std::string(SOURCE_ROOT) + "/" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void ListFiles(const std::string& folder, std::vector<std::string>* files) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + "\\" + name, files);
        else
            files->push_back(folder + "\\" + name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The ```xml blocks of a Markdown text, joined.
std::string XmlBlocks(const std::string& markdown) {
    std::string blocks;
    size_t at = 0;
    while ((at = markdown.find("```xml\n", at)) != std::string::npos) {
        at += 7;
        size_t end = markdown.find("\n```", at);
        if (end == std::string::npos) break;
        blocks += markdown.substr(at, end - at) + "\n";
        at = end + 4;
    }
    return blocks;
}

struct LUse {
    std::string where;  // file, for the failure message
    std::string name;
    std::string units;  // as written, empty when none
};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "L:name" follows "(" or "(>" and runs up to the comma before the units or
// the closing parenthesis.
std::vector<LUse> FindLUses(const std::string& where, const std::string& text) {
    static const std::regex pattern(R"([(>]L:([^,)]*)(?:,([^)]*))?\))");
    std::vector<LUse> uses;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        uses.push_back({where, Trim((*it)[1].str()), Trim((*it)[2].str())});
    return uses;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Every use in these texts names a variable the module used, in its units.
void ExpectKnownToModule(const std::vector<LUse>& uses) {
    const UsedNames& known = ModuleNames();
    for (const LUse& use : uses) {
        SCOPED_TRACE(use.where + ": (L:" + use.name + ", " + use.units + ")");
        auto found = known.find(use.name);
        if (found == known.end()) {
            ADD_FAILURE() << "the module never looks up \"" << use.name << "\"";
            continue;
        }
        if (use.units.empty()) {
            ADD_FAILURE() << "no units: the simulator needs them, and the module reads each variable in fixed units";
            continue;
        }
        EXPECT_EQ(1u, found->second.count(UnitsIdOf(Upper(use.units))))
            << "the module reads and writes \"" << use.name << "\" in other units";
    }
}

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

TEST(PanelAuthorMaterial, SampleFilesNameOnlyModuleVariables) {
    std::vector<std::string> files;
    ListFiles(SourcePath("samples"), &files);
    ASSERT_FALSE(files.empty()) << "no samples under " << SourcePath("samples");
    std::vector<LUse> uses;
    for (const std::string& file : files) {
        std::vector<LUse> inFile = FindLUses(file, ReadFileBytes(file));
        uses.insert(uses.end(), inFile.begin(), inFile.end());
    }
    ASSERT_FALSE(uses.empty()) << "the samples name no L: variable: the pattern or the files are wrong";
    ExpectKnownToModule(uses);
}

TEST(PanelAuthorMaterial, GuideXmlNamesOnlyModuleVariables) {
    std::string guide = ReadFileBytes(SourcePath("docs/panel-authors.md"));
    ASSERT_FALSE(guide.empty()) << "the guide is missing";
    std::vector<LUse> uses = FindLUses("docs/panel-authors.md", XmlBlocks(guide));
    ASSERT_FALSE(uses.empty()) << "the guide's XML names no L: variable: the pattern or the guide is wrong";
    ExpectKnownToModule(uses);
}

// The checks above are only as good as their pattern: it must take the
// names and units of the forms a script uses, and nothing else.
TEST(PanelAuthorMaterial, PatternTakesNameAndUnitsOfEachScriptForm) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> uses;
    };
    const Case cases[] = {
        {"601 (>L:Sound knob, enum)", {{"Sound knob", "enum"}}},
        {"(L:ATC traffic dist,nmiles)", {{"ATC traffic dist", "nmiles"}}},
        {"%((L:ENG ON FIRE:1, bool))%!d!", {{"ENG ON FIRE:1", "bool"}}},
        {"(L:CLIENT UPDATE MASK, mask) 8 | (>L:CLIENT UPDATE MASK, mask)",
         {{"CLIENT UPDATE MASK", "mask"}, {"CLIENT UPDATE MASK", "mask"}}},
        {"(L:Sound wind)", {{"Sound wind", ""}}},
        {"(A:FUEL TANK LEFT AUX QUANTITY, gallons)", {}},
        {"(A:SOME PANEL:1, bool)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<LUse> uses = FindLUses("case", c.text);
        ASSERT_EQ(c.uses.size(), uses.size());
        for (size_t i = 0; i < uses.size(); ++i) {
            EXPECT_EQ(c.uses[i].first, uses[i].name);
            EXPECT_EQ(c.uses[i].second, uses[i].units);
        }
    }
}

}  // namespace
