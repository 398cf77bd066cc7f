// The aircraft systems module as the host first meets it: the file, its two
// exports, its records, its element-list routines and its resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "panel_services.h"
#include "pe_image.h"
#include "test_paths.h"

using namespace headless;
using namespace fakes;

namespace {

// Every fixture and test below loads this one built file, so renaming it retargets all of them at
// once.
const char* const ModuleFile = "Varnek_Q7T2.dll";

// Each test starts from a reset host and a freshly loaded module, unloaded again in TearDown;
// because SetUp asserts, a failed load ends the test before its body runs and reports
// module.error.
class SystemsModuleFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        ASSERT_TRUE(LoadModule(BuiltFile(ModuleFile), SystemsModuleEntries, &module)) << module.error;
    }
    void TearDown() override { UnloadModule(&module); }
    Module module;
};

// Returns true for a size of zero, since the loop never runs; for the bytes {0, 0, 1} it returns
// false at the third byte.
bool AllZero(const void* bytes, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i]) return false;
    return true;
}

// One row per gauge, in the order the linkage lists them; the bitmap id is the one the gauge's
// first element must name.
struct GaugeLayout {
    const char* name;
    int32_t bitmapId;
};
// The same two ids, 4096 and 4352, are looked up as bitmap resources in
// BitmapsAreBlank19By19Images.
const GaugeLayout Gauges[] = {{"Main", 4096}, {"TrafficInfo", 4352}};

TEST_F(SystemsModuleFrame, LinkageListsMainThenTrafficInfo) {
    ASSERT_EQ(2u, module.gauges.size());
    EXPECT_STREQ("Main", module.gauges[0]->name);
    EXPECT_STREQ("TrafficInfo", module.gauges[1]->name);
    // The linkage is read as raw 32-bit words; words 6 and 7 are not checked here, and word 8 must
    // be zero because it ends the gauge list.
    const uint32_t* linkage = module.linkage;
    EXPECT_EQ(0x13u, linkage[0]);
    EXPECT_NE(0u, linkage[1]) << "init routine";
    EXPECT_NE(0u, linkage[2]) << "deinit routine";
    EXPECT_EQ(0u, linkage[3]);
    EXPECT_EQ(0u, linkage[4]);
    EXPECT_EQ(0x900u, linkage[5]);
    EXPECT_EQ(0u, linkage[8]) << "the gauge list ends with a null pointer";

    // The import table holds one services entry, which must point at the host's own service table,
    // followed by a zero entry that ends it.
    const ImportTableRecord* table = module.importTable;
    EXPECT_EQ(0x0Fu, table->services.id);
    EXPECT_EQ(module.services->data(), table->services.table);
    EXPECT_EQ(0u, table->terminator.id);
    EXPECT_EQ(nullptr, table->terminator.table);
}

// The module's manifest binds SimConnect.dll to the host's shared assembly,
// where the test prefix keeps the recording fake (nothing else provides it).
TEST_F(SystemsModuleFrame, SimConnectBindsThroughTheSharedAssembly) {
    ASSERT_TRUE(SimConnectFakeLoaded());
    std::string path = SimConnectFakePath();
    // Lowercased so the search below matches whatever letter case the reported path uses.
    for (char& c : path) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // The space before the underscore in the searched name matches the assembly name in the
    // manifest, which ManifestBindsSimConnectAndRunsAsInvoker checks with the same trailing space.
    EXPECT_NE(std::string::npos, path.find("\\winsxs\\x86_microsoft.flightsimulator.simconnect _67c7c14424d61b5b_10.0.60905.0_"))
        << path;
    // With no copy beside the built module, the fake can only have been found through the
    // assembly.
    EXPECT_FALSE(FileExists(BuiltFile("SimConnect.dll")));
}

// Calls() is still empty straight after the load in SetUp, so the init routine called no service;
// clearing first makes the second check see only what the deinit routine calls.
TEST_F(SystemsModuleFrame, InitAndDeinitCallNoService) {
    EXPECT_EQ(0u, Calls().size());
    ClearCalls();
    UnloadModule(&module);
    EXPECT_EQ(0u, Calls().size());
    // Loading again leaves TearDown a loaded module to unload, as in every other test of this
    // fixture.
    ASSERT_TRUE(LoadModule(BuiltFile(ModuleFile), SystemsModuleEntries, &module)) << module.error;
}

TEST_F(SystemsModuleFrame, GaugeRecordsElementsAndMouseListsAsTheHostReadsThem) {
    for (const GaugeLayout& expected : Gauges) {
        SCOPED_TRACE(expected.name);
        GaugeRecord* gauge = FindGauge(module, expected.name);
        ASSERT_NE(nullptr, gauge);
        // Every field of the record is checked, zero ones included, so a byte written at the wrong
        // offset shows up as a failure.
        EXPECT_EQ(800u, gauge->headerVersion);
        ASSERT_NE(nullptr, gauge->elementList);
        // All seven routine pointers must be set; the next test calls each of them.
        for (auto routine : {(void*)gauge->query, (void*)gauge->install, (void*)gauge->initialize,
                             (void*)gauge->update, (void*)gauge->generate, (void*)gauge->draw,
                             (void*)gauge->kill})
            EXPECT_NE(nullptr, routine);
        EXPECT_EQ(0u, gauge->reserved40);
        EXPECT_EQ(19u, gauge->sizeMillimetres);
        EXPECT_TRUE(AllZero(gauge->reserved48, sizeof gauge->reserved48));
        EXPECT_NE(nullptr, gauge->callback);
        EXPECT_EQ(0u, gauge->userValue);
        EXPECT_EQ(nullptr, gauge->parameters);
        EXPECT_TRUE(AllZero(gauge->hostArea, sizeof gauge->hostArea));

        // elementList points at a pointer to the first element, and only that first element is
        // checked.
        const GaugeElement* element = *gauge->elementList;
        ASSERT_NE(nullptr, element);
        const GaugeElementHead& head = element->head;
        EXPECT_EQ(0u, head.kind);
        EXPECT_EQ(expected.bitmapId, head.bitmapId);
        EXPECT_EQ(0, head.x);
        EXPECT_EQ(0, head.y);
        EXPECT_TRUE(AllZero(head.hostArea16, sizeof head.hostArea16));
        EXPECT_EQ(gauge, head.owner);
        EXPECT_EQ(0u, head.hostArea36);
        EXPECT_EQ(nullptr, head.children);
        EXPECT_EQ(0u, head.reserved44);
        EXPECT_EQ(1u, head.imageFlags);
        EXPECT_TRUE(AllZero(head.reserved52, sizeof head.reserved52));
        EXPECT_TRUE(AllZero(element->hostArea, sizeof element->hostArea));

        // Each gauge has exactly three mouse areas in this order, each with cursor -1.
        const uint32_t kinds[] = {MouseParentBegin, MouseParentEnd, MouseEnd};
        const MouseArea* areas = gauge->mouseAreas;
        ASSERT_NE(nullptr, areas);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(kinds[i], areas[i].kind);
            EXPECT_EQ(-1, areas[i].cursor);
            // The copy has its two checked fields zeroed, so AllZero covers every other byte of
            // the area, padding included.
            MouseArea rest = areas[i];
            rest.kind = 0;
            rest.cursor = 0;
            EXPECT_TRUE(AllZero(&rest, sizeof rest));
        }
    }
    // Distinct query routines mean a routine cannot tell the gauges apart by its argument alone.
    EXPECT_NE(FindGauge(module, "Main")->query, FindGauge(module, "TrafficInfo")->query)
        << "each gauge has routines of its own";
}

// Each element-list routine hands its own gauge's element to the matching
// service, with the host's value unchanged, whatever order the host uses.
TEST_F(SystemsModuleFrame, ElementListRoutinesHandOverTheirOwnElement) {
    // takesValue is true only for install and generate, the two routines whose lambdas pass the
    // second argument on; the others drop it.
    struct Routine {
        const char* name;
        unsigned entry;
        void (*call)(GaugeRecord*, uint32_t);
        bool takesValue;
    };
    const Routine routines[] = {
        {"query", EntryElementListQuery, [](GaugeRecord* g, uint32_t) { CallQuery(g); }, false},
        {"install", EntryElementListInstall, [](GaugeRecord* g, uint32_t v) { CallInstall(g, v); }, true},
        {"initialize", EntryElementListInitialize, [](GaugeRecord* g, uint32_t) { CallInitialize(g); }, false},
        {"update", EntryElementListUpdate, [](GaugeRecord* g, uint32_t) { CallUpdate(g); }, false},
        {"generate", EntryElementListGenerate, [](GaugeRecord* g, uint32_t v) { CallGenerate(g, v); }, true},
        {"draw", EntryElementListDraw, [](GaugeRecord* g, uint32_t) { CallDraw(g); }, false},
        {"kill", EntryElementListKill, [](GaugeRecord* g, uint32_t) { CallKill(g); }, false},
    };
    // TrafficInfo is visited on both sides of Main, so a routine that handed over the last gauge's
    // element, or a fixed one, would fail on the second or third call.
    const char* order[] = {"TrafficInfo", "Main", "TrafficInfo"};
    // The value changes after every call as value * 7 + 1 in unsigned 32-bit arithmetic, so each
    // call sees a different word; the first step gives 0x16C0388A.
    uint32_t value = 0xDEADBEEF;
    for (const Routine& routine : routines) {
        for (const char* name : order) {
            SCOPED_TRACE(std::string(routine.name) + " of " + name);
            GaugeRecord* gauge = FindGauge(module, name);
            // Clearing before each call makes Calls()[0] the one service call of this routine
            // alone.
            ClearCalls();
            routine.call(gauge, value);
            ASSERT_EQ(1u, Calls().size());
            const ServiceCall& call = Calls()[0];
            EXPECT_EQ(routine.entry, call.entry);
            EXPECT_EQ(*gauge->elementList, call.pointer);
            if (routine.takesValue) EXPECT_EQ(value, call.word);
            // Updated even for routines that ignore it, so the sequence does not depend on which
            // routines take a value.
            value = value * 7 + 1;
        }
    }
}

// A null parameter string stays null; creating the gauge again with "64025" shows that a given
// string does reach the record.
TEST_F(SystemsModuleFrame, GaugeCreatedWithoutParametersKeepsANullParameterString) {
    GaugeRecord* gauge = CreateGauge(module, "TrafficInfo", nullptr);
    ASSERT_NE(nullptr, gauge);
    EXPECT_EQ(nullptr, gauge->parameters);
    gauge = CreateGauge(module, "TrafficInfo", "64025");
    ASSERT_NE(nullptr, gauge->parameters);
    EXPECT_STREQ("64025", gauge->parameters);
}

// The module's file as the host's loader and a panel author's tools see it.
class SystemsModuleFile : public ::testing::Test {
protected:
    // The file is parsed from disk, not loaded, so these tests see it as a loader or a tool would.
    void SetUp() override { ASSERT_TRUE(ReadPeImage(BuiltFile(ModuleFile), &image)) << image.error; }
    const PeResource* Resource(uint32_t type, uint32_t id) { return FindPeResource(image, type, id); }
    PeImage image;
};

TEST_F(SystemsModuleFile, ExportsOnlyImportTableAndLinkageByOrdinal) {
    ExpectOnlyGaugeModuleExports(image);
}

// The platform interfaces the module binds, routine by routine; KERNEL32 and
// the C runtime serve the language's own start-up and library.
TEST_F(SystemsModuleFile, ImportsOnlyFromTheAllowedLibraries) {
    // A library marked any may bind whatever routines it likes and may be absent; every other
    // library must be bound with exactly its list.
    struct Library {
        const char* dll;
        std::vector<std::string> routines;  // exactly these; "#1" is ordinal 1
        bool any;                           // whatever the runtime needs
    };
    const Library libraries[] = {
        {"SimConnect.dll",
         {"SimConnect_AddToDataDefinition", "SimConnect_CallDispatch", "SimConnect_Close", "SimConnect_Open",
          "SimConnect_SetDataOnSimObject", "SimConnect_SubscribeToSystemEvent"},
         false},
        {"DSOUND.dll", {"#1"}, false},
        {"WINMM.dll",
         {"mmioAdvance", "mmioClose", "mmioDescend", "mmioGetInfo", "mmioOpenA", "mmioRead", "mmioSeek",
          "mmioSetInfo"},
         false},
        {"USER32.dll", {"FindWindowA"}, false},
        {"KERNEL32.dll", {}, true},
        {"msvcrt.dll", {}, true},
    };
    std::map<std::string, std::vector<std::string>> imported;
    for (const PeImport& import : image.imports) {
        std::string dll = import.dll;
        for (const Library& library : libraries)
            if (_stricmp(library.dll, dll.c_str()) == 0) dll = library.dll;
        // An import by ordinal has an empty name and is recorded as "#" followed by its number, so
        // ordinal 1 becomes "#1".
        imported[dll].push_back(import.name.empty() ? "#" + std::to_string(import.ordinal) : import.name);
    }
    for (const auto& entry : imported) {
        SCOPED_TRACE(entry.first);
        const Library* library = nullptr;
        for (const Library& candidate : libraries)
            if (entry.first == candidate.dll) library = &candidate;
        ASSERT_NE(nullptr, library) << "a library the module may not bind";
        if (library->any) continue;
        std::vector<std::string> routines = entry.second;
        // The tables list their routines already sorted; the comparison is exact, so an extra, a
        // missing or a duplicated import fails.
        std::sort(routines.begin(), routines.end());
        EXPECT_EQ(library->routines, routines);
    }
    // count is 0 or 1 for a map, so this checks that each fixed-list library is bound at all.
    for (const Library& library : libraries)
        if (!library.any) EXPECT_EQ(1u, imported.count(library.dll)) << library.dll << " is not bound";
}

// The expected blank bitmap, built here independently of the generator.
std::vector<uint8_t> BlankGaugeBitmap() {
    // A 40-byte header, a 256-entry palette of 4 bytes each (1024) and 19 rows of 19 pixels, each
    // row padded to 20 bytes (380): 1444 bytes in all, every palette entry and pixel zero.
    std::vector<uint8_t> bytes(40 + 1024 + 380, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    // The header follows the Windows bitmap info layout: size, width 19, height 19, one plane, 8
    // bits per pixel, no compression, 380 image bytes, 2834 pixels per metre (about 72 dots per
    // inch) on both axes, and 256 colours used.
    put32(0, 40);
    put32(4, 19);
    put32(8, 19);
    put16(12, 1);
    put16(14, 8);
    put32(16, 0);
    put32(20, 380);
    put32(24, 2834);
    put32(28, 2834);
    put32(32, 256);
    return bytes;
}

TEST_F(SystemsModuleFile, BitmapsAreBlank19By19Images) {
    for (uint32_t id : {4096u, 4352u}) {
        SCOPED_TRACE(id);
        const PeResource* bitmap = Resource(2 /* RT_BITMAP */, id);
        ASSERT_NE(nullptr, bitmap);
        // Language 1033 is US English.
        EXPECT_EQ(1033u, bitmap->language);
        ASSERT_EQ(1444u, bitmap->bytes.size());
        EXPECT_EQ(BlankGaugeBitmap(), bitmap->bytes);
    }
}

TEST_F(SystemsModuleFile, ManifestBindsSimConnectAndRunsAsInvoker) {
    size_t manifests = 0;
    // Counts every manifest resource whatever its id; the comparison adds 0 or 1.
    for (const PeResource& r : image.resources) manifests += r.type == 24;
    EXPECT_EQ(1u, manifests) << "one embedded manifest";
    // Id 2 is the manifest id that the Windows loader reads for a DLL.
    const PeResource* manifest = Resource(24 /* RT_MANIFEST */, 2);
    ASSERT_NE(nullptr, manifest);
    std::string text(manifest->bytes.begin(), manifest->bytes.end());
    for (const char* part :
         {"name=\"Microsoft.FlightSimulator.SimConnect \"", "version=\"10.0.60905.0\"",
          "processorArchitecture=\"x86\"", "publicKeyToken=\"67c7c14424d61b5b\"", "type=\"win32\"",
          "level=\"asInvoker\""})
        EXPECT_NE(std::string::npos, text.find(part)) << part;
}

TEST_F(SystemsModuleFile, CarriesAVersionBlock) {
    const PeResource* version = Resource(16 /* RT_VERSION */, 1);
    ASSERT_NE(nullptr, version);
    std::string text(version->bytes.begin(), version->bytes.end());
    // The pattern is "VS_VERSION_INFO" in UTF-16LE, so its length of 30 bytes is passed
    // explicitly; otherwise the search would stop at the first embedded null.
    EXPECT_NE(std::string::npos, text.find("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O", 0, 30));
}

// The process-attach hook looks for the host's main window; whether or not
// it exists, the module loads.
TEST(SystemsModuleAttach, LoadsWithAndWithoutTheHostWindow) {
    Module module;
    ResetHost();
    // Confirms no window of that class exists yet, so the first load truly covers the case without
    // one.
    ASSERT_EQ(nullptr, FindWindowA("FS98MAIN", nullptr));
    ASSERT_TRUE(LoadModule(BuiltFile(ModuleFile), SystemsModuleEntries, &module)) << module.error;
    UnloadModule(&module);

    HWND window = CreateHostWindow();
    ASSERT_NE(nullptr, window) << "error " << GetLastError();
    ASSERT_EQ(window, FindWindowA("FS98MAIN", nullptr));
    ASSERT_TRUE(LoadModule(BuiltFile(ModuleFile), SystemsModuleEntries, &module)) << module.error;
    UnloadModule(&module);
    // Destroyed after the last unload, so later tests again start with no host window.
    DestroyHostWindow(window);
}

}  // namespace

namespace {

// The headless host wires only the entries a module may call: a call of any
// other entry stops the program at once instead of running a routine of an
// unknown signature. Here the traffic monitor's first pass asks for entry 77
// of a host that does not offer it.
TEST(HeadlessHostServices, AnEntryAModuleMayNotCallStopsTheProgram) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Every entry the module is normally offered, minus EntryGetRegisteredService.
    std::vector<unsigned> withoutRegisteredServices;
    for (unsigned entry : SystemsModuleEntries)
        if (entry != EntryGetRegisteredService) withoutRegisteredServices.push_back(entry);
    // Inside the child, 1 means the load failed and 0 means the message returned; the test passes
    // only on exit code 70 with "entry 77" in the child's error output.
    EXPECT_EXIT(
        {
            ResetHost();
            SetNamedVar("ATC traffic update", 0);
            Module module;
            if (!LoadModule(BuiltFile(ModuleFile), withoutRegisteredServices, &module)) ExitProcess(1);
            SendServiceMessage(CreateGauge(module, "TrafficInfo"), ServicePreUpdate);
            ExitProcess(0);
        },
        ::testing::ExitedWithCode(70), "entry 77");
}

}  // namespace
