// Quillet.gau as the host's loader and a panel author's tools see it: its
// exports, imports, version block and bitmaps, its Linkage, the key event
// hook installed and removed, and the element-list routines.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "pe_image.h"
#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

// Parses the built file from disk without loading it, freshly for each test, so these checks see
// the file as a loader would.
class QuilletFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ReadPeImage(BuiltFile(RecorderFile), &image)) << image.error; }
    // Finds a resource by numeric type and id; null means the file has none.
    const PeResource* Resource(uint32_t type, uint32_t id) { return FindPeResource(image, type, id); }
    PeImage image;
};

TEST_F(QuilletFile, ExportsOnlyImportTableAndLinkageByOrdinal) {
    ExpectOnlyGaugeModuleExports(image);
}

// The module binds nothing but KERNEL32 and the C runtime the host shares,
// and of them only these routines, each of which every msvcrt.dll and
// KERNEL32.dll from Windows XP on exports. The log's length and its cut-back
// take 64-bit positions from _lseeki64 and SetEndOfFile on _get_osfhandle:
// msvcrt's 32-bit fseek, ftell and _chsize fail or wrap past 2 GiB, and its
// 64-bit _chsize_s came only with later Windows. The rest is what the
// toolchain's start-up and formatted output need.
TEST_F(QuilletFile, ImportsOnlyKernel32AndTheCRuntime) {
    struct Library {
        const char* dll;
        std::vector<std::string> routines;  // sorted
    };
    // Each list must stay sorted, because the imported names are sorted below and the vectors are
    // compared element by element.
    const Library libraries[] = {
        {"KERNEL32.dll",
         {"DeleteCriticalSection", "EnterCriticalSection", "FreeLibrary", "GetLastError", "GetModuleHandleA",
          "GetModuleHandleW", "GetProcAddress", "InitializeCriticalSection", "IsDBCSLeadByteEx",
          "LeaveCriticalSection", "LoadLibraryA", "MultiByteToWideChar", "SetEndOfFile", "Sleep", "TlsGetValue",
          "VirtualProtect", "VirtualQuery", "WideCharToMultiByte"}},
        {"msvcrt.dll",
         {"__mb_cur_max", "_amsg_exit", "_errno", "_fileno", "_get_osfhandle", "_initterm", "_iob", "_lock",
          "_lseeki64", "_unlock", "abort", "atoi", "calloc", "fclose", "ferror", "fopen", "fputc", "free",
          "fwrite", "localeconv", "malloc", "memcpy", "memset", "realloc", "setlocale", "strchr", "strerror",
          "strlen", "strncmp", "vfprintf", "wcslen"}},
    };
    // Keyed by DLL name; each value collects the routines bound from that DLL.
    std::map<std::string, std::vector<std::string>> imported;
    for (const PeImport& import : image.imports) {
        std::string dll = import.dll;
        for (const Library& library : libraries)
            if (_stricmp(library.dll, dll.c_str()) == 0) dll = library.dll;
        // An import by ordinal has no name and is recorded as "#" plus its number, for example
        // "#12". That never matches a listed name, so it fails the comparison.
        imported[dll].push_back(import.name.empty() ? "#" + std::to_string(import.ordinal) : import.name);
    }
    for (auto& entry : imported) {
        SCOPED_TRACE(entry.first);
        const Library* library = nullptr;
        for (const Library& candidate : libraries)
            if (entry.first == candidate.dll) library = &candidate;
        // A DLL missing from the list stops the checks for that entry; the scoped trace names it.
        ASSERT_NE(nullptr, library) << "a library the module may not bind";
        std::sort(entry.second.begin(), entry.second.end());
        EXPECT_EQ(library->routines, entry.second);
    }
    // Every listed DLL must also be bound, so dropping one altogether fails here.
    for (const Library& library : libraries) EXPECT_EQ(1u, imported.count(library.dll)) << library.dll;
}

TEST_F(QuilletFile, CarriesAVersionBlock) {
    const PeResource* version = Resource(16 /* RT_VERSION */, 1);
    ASSERT_NE(nullptr, version);
    std::string text(version->bytes.begin(), version->bytes.end());
    // The block stores its keys and strings as UTF-16, so a zero byte follows each ASCII letter.
    // The explicit length of 30 covers VS_VERSION_INFO's 15 letters with their zeros, which a
    // C-string search would stop at. The next search covers 11 letters in 22 bytes.
    EXPECT_NE(std::string::npos, text.find("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O", 0, 30));
    EXPECT_NE(std::string::npos, text.find("Q\0u\0i\0l\0l\0e\0t\0.\0g\0a\0u\0", 0, 22));
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// The panel's fill colour; any pixel of this colour counts as empty.
const Rgb Background = {51, 51, 51};

// A box of inclusive pixel columns and rows, counted from the top.
struct Box {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// resourceBytes is the header plus palette plus padded rows. For 129 by 80 that is 40 + 1024 +
// 132·80 = 11624; for 65 by 35 it is 40 + 1024 + 68·35 = 3444.
struct BitmapCase {
    uint32_t id;
    int width, height;
    size_t resourceBytes;
    Rgb ink;
    std::vector<Box> lettering;  // every non-background pixel lies in one of them
    bool exactColumns;           // the lettering fills its boxes' columns too
};

// The panel background 256 is 129 by 80 with white lettering in two boxes. The lamp images 4352
// (OFF) and 4353 (ON) are 65 by 35 with red and green lettering.
const BitmapCase BitmapCases[] = {
    {256, 129, 80, 11624, {255, 255, 255}, {{13, 4, 114, 18}, {77, 30, 115, 44}}, true},
    {4352, 65, 35, 3444, {255, 0, 0}, {{0, 10, 64, 24}}, false},
    {4353, 65, 35, 3444, {0, 255, 0}, {{0, 10, 64, 24}}, false},
};

// Reads little-endian fields through memcpy; at+4 must not exceed the vector's size.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, &b[at], 2);
    return v;
}

// Between the background and the ink on every channel, and not either of them.
bool IsBlend(const Rgb& c, const Rgb& ink) {
    // For white ink each channel may lie anywhere in 51..255. For red ink, green and blue must
    // stay exactly 51, so a red mixed with any other hue fails.
    auto between = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    return between(c.r, Background.r, ink.r) && between(c.g, Background.g, ink.g) &&
           between(c.b, Background.b, ink.b) && !(c == Background) && !(c == ink);
}

TEST_F(QuilletFile, BitmapsOfThePanelAndTheLamp) {
    for (const BitmapCase& c : BitmapCases) {
        SCOPED_TRACE("bitmap " + std::to_string(c.id));
        const PeResource* resource = Resource(2 /* RT_BITMAP */, c.id);
        ASSERT_NE(nullptr, resource);
        EXPECT_EQ(1033u, resource->language);
        const std::vector<uint8_t>& b = resource->bytes;
        ASSERT_EQ(c.resourceBytes, b.size());
        // Eight-bit rows are padded to a multiple of four bytes: width 129 gives (129+3)&~3 = 132,
        // and width 65 gives 68.
        const int stride = (c.width + 3) & ~3;
        // The resource starts directly with the 40-byte BITMAPINFOHEADER, with no file header
        // before it.
        EXPECT_EQ(40u, U32(b, 0));
        EXPECT_EQ(static_cast<uint32_t>(c.width), U32(b, 4));
        EXPECT_EQ(static_cast<uint32_t>(c.height), U32(b, 8)) << "positive: bottom-up rows";
        EXPECT_EQ(1u, U16(b, 12));
        EXPECT_EQ(8u, U16(b, 14));
        EXPECT_EQ(0u, U32(b, 16)) << "no compression";
        EXPECT_EQ(static_cast<uint32_t>(stride * c.height), U32(b, 20));
        EXPECT_EQ(2835u, U32(b, 24));
        EXPECT_EQ(2835u, U32(b, 28));
        EXPECT_EQ(256u, U32(b, 32)) << "a 256-entry colour table";
        ASSERT_EQ(40u + 1024u + static_cast<size_t>(stride * c.height), b.size());

        // Rows are stored bottom-up, so row y from the top is stored row height-1-y. Palette
        // entries are blue, green, red, reserved, hence the reversed order.
        auto colour = [&](int x, int y) {
            uint8_t index = b[40 + 1024 + static_cast<size_t>(c.height - 1 - y) * stride + x];
            const uint8_t* entry = &b[40 + 4 * index];
            return Rgb{entry[2], entry[1], entry[0]};
        };
        // Each box starts inverted so the first pixel found sets all four sides. A box that
        // receives no pixel keeps these values and fails the comparison below.
        std::vector<Box> inked(c.lettering.size(), Box{1000, 1000, -1, -1});
        bool pureInk = false, blend = false;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                Rgb p = colour(x, y);
                ASSERT_FALSE(p.r == 0 && p.g == 0 && p.b == 0) << "black pixel at " << x << ", " << y;
                if (p == Background) continue;
                pureInk |= p == c.ink;
                blend |= IsBlend(p, c.ink);
                EXPECT_TRUE(p == c.ink || IsBlend(p, c.ink)) << "foreign colour at " << x << ", " << y;
                bool placed = false;
                // A pixel is credited to the first lettering box that contains it.
                for (size_t i = 0; i < c.lettering.size() && !placed; ++i) {
                    if (!c.lettering[i].Contains(x, y)) continue;
                    Box& box = inked[i];
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                           std::max(box.bottom, y)};
                    placed = true;
                }
                EXPECT_TRUE(placed) << "lettering outside its region at " << x << ", " << y;
            }
        }
        EXPECT_TRUE(pureInk) << "the lettering colour itself";
        EXPECT_TRUE(blend) << "antialiased edges";
        for (size_t i = 0; i < c.lettering.size(); ++i) {
            const Box& want = c.lettering[i];
            const Box& got = inked[i];
            EXPECT_EQ(want.top, got.top);
            EXPECT_EQ(want.bottom, got.bottom);
            // The panel's lettering must reach its boxes' outer columns. The lamp's lettering must
            // instead leave at least one blank column on each side of 0..64.
            if (c.exactColumns) {
                EXPECT_EQ(want.left, got.left);
                EXPECT_EQ(want.right, got.right);
            } else {
                EXPECT_LT(want.left, got.left) << "a margin on the left";
                EXPECT_GT(want.right, got.right) << "a margin on the right";
            }
        }
    }
}

class QuilletModule : public RecorderTest {};

TEST_F(QuilletModule, LinkageAndHookLifetime) {
    // Word 6 must point at the keyquill gauge and word 7 ends the gauge list. The import table has
    // a services entry with id 0x0F and a zeroed terminator.
    const uint32_t* linkage = module.linkage;
    EXPECT_EQ(0x13u, linkage[0]);
    EXPECT_NE(0u, linkage[1]);
    EXPECT_NE(0u, linkage[2]);
    EXPECT_EQ(0u, linkage[3]);
    EXPECT_EQ(0u, linkage[4]);
    EXPECT_EQ(0x900u, linkage[5]);
    EXPECT_EQ(gauge, reinterpret_cast<GaugeRecord*>(linkage[6]));
    EXPECT_EQ(0u, linkage[7]);
    EXPECT_EQ(0x0Fu, module.importTable->services.id);
    EXPECT_EQ(0u, module.importTable->terminator.id);
    EXPECT_EQ(nullptr, module.importTable->terminator.table);

    // Init installed one hook with user value 0; deinit removes the same pair.
    ASSERT_EQ(1u, CountCalls(EntryAddKeyEventHook));
    const void* handler = nullptr;
    // Takes the handler and user value from the single add-hook call that the assert above
    // guarantees.
    for (const ServiceCall& call : Calls())
        if (call.entry == EntryAddKeyEventHook) {
            handler = call.pointer;
            EXPECT_EQ(0u, call.word) << "user value";
        }
    EXPECT_NE(nullptr, handler);
    EXPECT_EQ(1u, KeyEventHookCount());
    ClearCalls();
    Unload();
    ASSERT_EQ(1u, CountCalls(EntryRemoveKeyEventHook));
    // Unload's removal must be the last host call, and it must pass the same handler and user
    // value 0 that init added.
    EXPECT_EQ(handler, Calls().back().pointer) << "the hook is removed last";
    EXPECT_EQ(0u, Calls().back().word);
    EXPECT_EQ(0u, KeyEventHookCount());
}

TEST_F(QuilletModule, ElementListRoutinesHandOverThePanelBackground) {
    struct Routine {
        unsigned entry;
        void (*call)(GaugeRecord*, uint32_t);
        bool takesValue;
    };
    const Routine routines[] = {
        {EntryElementListQuery, [](GaugeRecord* g, uint32_t) { CallQuery(g); }, false},
        {EntryElementListInstall, [](GaugeRecord* g, uint32_t v) { CallInstall(g, v); }, true},
        {EntryElementListInitialize, [](GaugeRecord* g, uint32_t) { CallInitialize(g); }, false},
        {EntryElementListUpdate, [](GaugeRecord* g, uint32_t) { CallUpdate(g); }, false},
        {EntryElementListGenerate, [](GaugeRecord* g, uint32_t v) { CallGenerate(g, v); }, true},
        {EntryElementListDraw, [](GaugeRecord* g, uint32_t) { CallDraw(g); }, false},
        {EntryElementListKill, [](GaugeRecord* g, uint32_t) { CallKill(g); }, false},
    };
    // Stepping value*7+1, wrapping in 32 bits, gives each routine that takes a value a different
    // number, so a fixed or stale value fails.
    uint32_t value = 0xDEADBEEF;
    for (const Routine& routine : routines) {
        SCOPED_TRACE(routine.entry);
        ClearCalls();
        routine.call(gauge, value);
        ASSERT_EQ(1u, Calls().size());
        EXPECT_EQ(routine.entry, Calls()[0].entry);
        // Every routine must pass the list's first entry, the background element with bitmap id
        // 256.
        EXPECT_EQ(*gauge->elementList, Calls()[0].pointer);
        EXPECT_EQ(256, (*gauge->elementList)->head.bitmapId);
        if (routine.takesValue) EXPECT_EQ(value, Calls()[0].word);
        value = value * 7 + 1;
    }
}

// Service messages other than 6 and 15 are ignored, a full buffer included.
TEST_F(QuilletModule, OtherServiceMessagesAreIgnored) {
    ClickLamp();
    // 400 events with the lamp on; none of the messages below may write the log.
    for (int i = 0; i < 400; ++i) Event(0x10000, i, i);
    for (int32_t message : {0, 1, 5, 7, 10, 12, 13, 14, 16, -1}) Message(message);
    EXPECT_FALSE(FileExists(LogPath()));
}

}  // namespace
