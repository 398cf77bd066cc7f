// The panel "keyquill" as the host reads and works it: its records byte for
// byte, the readout, the lamp and the tooltips, and clicks routed by
// coordinates to the two click areas.
#include <windows.h>

#include <cstring>

#include "panel_services.h"
#include "recorder_fixture.h"

using namespace headless;

namespace {

// Returns false at the first nonzero byte; a size of 0 counts as all zero.
bool AllZero(const void* bytes, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i]) return false;
    return true;
}

// Reads four bytes through memcpy, so the offset needs no alignment; the bytes are taken in the
// machine's own order.
uint32_t WordAt(const void* record, size_t offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(record) + offset, 4);
    return word;
}

// Checks the listed words of a record and that every other byte is 0.
struct Word {
    size_t offset;
    uint32_t value;
};
// The copy gets each checked word zeroed after its comparison, and then every byte still left must
// be 0. A word listed twice is simply zeroed twice. Each offset plus 4 must stay within size.
void ExpectRecord(const void* record, size_t size, std::initializer_list<Word> words) {
    std::vector<uint8_t> rest(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + size);
    for (const Word& w : words) {
        EXPECT_EQ(w.value, WordAt(record, w.offset)) << "offset " << w.offset;
        std::memset(&rest[w.offset], 0, 4);
    }
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(0, rest[i]) << "byte " << i << " is not 0";
}

// Cuts a pointer to 32 bits, because the records hold pointers as 32-bit words, as linkage[6] does
// for the gauge.
uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Reuses RecorderTest as is: the module loaded in a scratch folder and its keyquill gauge.
class LoggerPanel : public RecorderTest {};

TEST_F(LoggerPanel, GaugeRecordAndElementTreeAsTheHostReadsThem) {
    ASSERT_EQ(1u, module.gauges.size());
    EXPECT_EQ(0u, module.linkage[7]) << "the gauge list ends after keyquill";
    EXPECT_STREQ("keyquill", gauge->name);
    EXPECT_EQ(800u, gauge->headerVersion);
    EXPECT_EQ(120u, gauge->sizeMillimetres);
    EXPECT_EQ(0u, gauge->reserved40);
    EXPECT_TRUE(AllZero(gauge->reserved48, sizeof gauge->reserved48));
    EXPECT_EQ(0u, gauge->userValue);
    EXPECT_EQ(nullptr, gauge->parameters);
    EXPECT_TRUE(AllZero(gauge->hostArea, sizeof gauge->hostArea));
    EXPECT_NE(nullptr, gauge->callback);

    // The tree is followed through children[0], with children[1] required to be null, so each
    // level has exactly one child: background, then lamp, then readout.
    const GaugeElement* background = *gauge->elementList;
    ASSERT_NE(nullptr, background);
    GaugeElement* const* backgroundChildren = background->head.children;
    ASSERT_NE(nullptr, backgroundChildren);
    EXPECT_EQ(nullptr, backgroundChildren[1]);
    const auto* lamp = reinterpret_cast<const GaugeImageByValueElement*>(backgroundChildren[0]);
    ASSERT_NE(nullptr, lamp);
    GaugeElement* const* lampChildren = lamp->head.children;
    ASSERT_NE(nullptr, lampChildren);
    EXPECT_EQ(nullptr, lampChildren[1]);
    const auto* readout = reinterpret_cast<const GaugeTextElement*>(lampChildren[0]);
    ASSERT_NE(nullptr, readout);

    // Offset 4 holds 256, the panel background bitmap; the words at 32 and 40 point back to the
    // gauge and to this element's children array. Any byte not listed must be 0.
    ExpectRecord(background, 96,
                 {{0, 0}, {4, 256}, {8, 0}, {12, 0}, {32, Address(gauge)},
                  {40, Address(backgroundChildren)}, {48, 0x83}});
    // Offset 4 holds 4352, the image the lamp shows when OFF. Offset 132 must equal the value
    // callback's own address, which pins the callback field to that offset.
    ExpectRecord(lamp, 140,
                 {{0, 4}, {4, 4352}, {8, 0}, {12, 21}, {32, Address(gauge)}, {40, Address(lampChildren)},
                  {48, 0x83}, {92, 3}, {112, 2}, {132, Address(reinterpret_cast<const void*>(lamp->valueCallback))}});
    EXPECT_NE(nullptr, lamp->valueCallback);
    // The font name is checked as three words from offset 248. WordAt("Glass Gauge", 8) takes
    // "uge" plus the literal's NUL, so bytes 260 on must be 0. Offset 40 is 0 because the readout
    // has no children.
    ExpectRecord(readout, 324,
                 {{0, 2}, {4, 0xFFFFFFFF}, {8, 12}, {12, 55}, {32, Address(gauge)}, {40, 0}, {48, 0x87},
                  {184, 0}, {192, 110}, {196, 20}, {208, 0x00FFFFFF}, {212, 0}, {216, 0},
                  {248, WordAt("Glass Gauge", 0)}, {252, WordAt("Glass Gauge", 4)},
                  {256, WordAt("Glass Gauge", 8)}, {280, 500}, {284, 1}, {288, 0}, {292, 17},
                  {312, Address(reinterpret_cast<const void*>(readout->textCallback))}});
    EXPECT_NE(nullptr, readout->textCallback);
    // Twelve bytes: the 11 letters and the NUL after them.
    EXPECT_EQ(std::string("Glass Gauge", 12), std::string(readout->fontName, 12)) << "NUL-terminated";
}

// Each box spans width and height pixels, counted inclusively. The reset box at x 72, width 55
// ends at x 126, and y 10, height 43 ends at y 52, which is where the tooltip test probes.
TEST_F(LoggerPanel, MouseListRecordByRecord) {
    const MouseArea* areas = gauge->mouseAreas;
    ASSERT_NE(nullptr, areas);
    struct Expected {
        uint32_t kind;
        int32_t x, y, width, height, cursor;
        uint32_t flags, count;
        const char* text;  // kinds 4
    };
    // Three groups of kind 1 (box), kind 4 (text) and kind 3 cover reset, lamp and readout. Then
    // come the two kind 2 click boxes with cursor 5, a kind 3, and kind 0 last. Only the readout's
    // text record has count 1.
    const Expected expected[14] = {
        {1, 0, 0, 0, 0, -1, 0, 0, nullptr},           {1, 72, 10, 55, 43, -1, 0, 0, nullptr},
        {4, 0, 0, 0, 0, -1, 0, 0, "Reset"},           {3, 0, 0, 0, 0, -1, 0, 0, nullptr},
        {1, 5, 10, 61, 43, -1, 0, 0, nullptr},        {4, 0, 0, 0, 0, -1, 0, 0, "Activate"},
        {3, 0, 0, 0, 0, -1, 0, 0, nullptr},           {1, 1, 55, 128, 24, -1, 0, 0, nullptr},
        {4, 0, 0, 0, 0, -1, 0, 1, "%1!s!"},           {3, 0, 0, 0, 0, -1, 0, 0, nullptr},
        {2, 72, 20, 55, 33, 5, 0x20000000, 0, nullptr}, {2, 5, 20, 61, 33, 5, 0x20000000, 0, nullptr},
        {3, 0, 0, 0, 0, -1, 0, 0, nullptr},           {0, 0, 0, 0, 0, -1, 0, 0, nullptr},
    };
    for (size_t i = 0; i < 14; ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const MouseArea& a = areas[i];
        const Expected& e = expected[i];
        EXPECT_EQ(e.kind, a.kind);
        EXPECT_EQ(e.x, a.x);
        EXPECT_EQ(e.y, a.y);
        EXPECT_EQ(e.width, a.width);
        EXPECT_EQ(e.height, a.height);
        EXPECT_EQ(e.cursor, a.cursor);
        EXPECT_EQ(0u, a.helpId);
        EXPECT_EQ(e.flags, a.flags);
        EXPECT_EQ(e.count, a.eventId);
        if (e.text) {
            ASSERT_NE(nullptr, a.routine);
            EXPECT_STREQ(e.text, static_cast<const char*>(a.routine));
        } else if (e.kind != 2) {
            EXPECT_EQ(nullptr, a.routine);
        }
        // Record 9 is the readout's tooltip; its data is the argument record checked below.
        if (i != 8) EXPECT_EQ(nullptr, a.data);
    }
    // Index 10 is the reset's click box and 11 the lamp's; the click test relies on them running
    // different routines.
    EXPECT_NE(nullptr, areas[10].routine);
    EXPECT_NE(nullptr, areas[11].routine);
    EXPECT_NE(areas[10].routine, areas[11].routine);

    const auto* argument = static_cast<const TooltipArgumentRecord*>(areas[8].data);
    ASSERT_NE(nullptr, argument);
    // The 72-byte argument record is all zero except the text callback's address at 68.
    ExpectRecord(argument, 72, {{68, Address(reinterpret_cast<const void*>(argument->textCallback))}});
    EXPECT_NE(nullptr, argument->textCallback);
}

TEST_F(LoggerPanel, BeforeAnyEventReadoutShowsZeroAndTooltipNull) {
    EXPECT_EQ("Events = 00000", RefreshText(gauge));
    EXPECT_EQ("(null)", TooltipAt(gauge, ReadoutX, ReadoutY));
    // 4352 pairs with a refresh value of 0.0; after a lamp click, 4353 pairs with 1.0.
    EXPECT_EQ(4352, ShownImage(gauge)) << "OFF after load";
    EXPECT_EQ(0.0, RefreshValue(gauge));
}

// Points at the first and last pixel of each box, and just outside them. (0,55) is left of the
// readout's x 1..128, (4,30) left of the lamp's x 5..65, and (68,30) lies in the gap. (127,30) is
// right of the reset's x 126, (60,5) is above row 10, and (60,79) is below the readout's last row
// 55+24-1 = 78.
TEST_F(LoggerPanel, TooltipsOfTheThreeAreas) {
    // One event gives the readout tooltip a name. The expected name ends in a space, so the
    // comparison holds the exact bytes.
    Event(0x1015D, 1, 1);
    const struct {
        int x, y;
        const char* text;
    } points[] = {
        {72, 10, "Reset"},   {126, 52, "Reset"}, {100, 35, "Reset"},
        {5, 10, "Activate"}, {65, 52, "Activate"}, {30, 35, "Activate"},
        {1, 55, "KEY_TRUE_AIRSPEED_CALIBRATE_INC "}, {128, 78, "KEY_TRUE_AIRSPEED_CALIBRATE_INC "},
        {0, 55, ""},  {4, 30, ""},  {68, 30, ""},  {127, 30, ""},  {60, 5, ""},  {60, 79, ""},
    };
    for (const auto& p : points) EXPECT_EQ(p.text, TooltipAt(gauge, p.x, p.y)) << p.x << ", " << p.y;
}

TEST_F(LoggerPanel, LampClicksSwitchOnAndOffAndSwitchingOffWritesTheLog) {
    ClickLamp();
    EXPECT_EQ(4353, ShownImage(gauge)) << "ON";
    EXPECT_EQ(1.0, RefreshValue(gauge));
    // The line for this event shows time 42 right-aligned in seven columns, then the name, then
    // value 3.
    Event(0x10000, 3, 42);
    // While recording, nothing reaches the file; the log is written only on switch-off.
    EXPECT_FALSE(FileExists(LogPath()));
    ClickLamp();
    EXPECT_EQ(4352, ShownImage(gauge)) << "OFF";
    EXPECT_EQ(0.0, RefreshValue(gauge));
    EXPECT_EQ(std::string(Header) + "     42  KEY_NULL  3 \r\n", Log());
}

TEST_F(LoggerPanel, ResetWhileRecordingKeepsTheLampOnAndZeroesTheReadout) {
    ClickLamp();
    Event(0x10000, 1, 1);
    Event(0x10001, 2, 2);
    EXPECT_EQ("Events = 00002", RefreshText(gauge));
    // The reset writes the records so far and zeroes the count, but recording continues. The later
    // switch-off appends a fresh Header and only the record taken after the reset.
    ClickReset();
    EXPECT_EQ(4353, ShownImage(gauge));
    EXPECT_EQ("Events = 00000", RefreshText(gauge));
    EXPECT_EQ(std::string(Header) + "      1  KEY_NULL  1 \r\n      2  KEY_REPLAY_STOP  2 \r\n", Log());
    Event(0x10002, 3, 3);
    ClickLamp();
    EXPECT_EQ(std::string(Header) + "      1  KEY_NULL  1 \r\n      2  KEY_REPLAY_STOP  2 \r\n" + Header +
                  "      3  KEY_SELECT_1  3 \r\n",
              Log())
        << "recording went on after the reset";
    EXPECT_EQ("KEY_SELECT_1", TooltipAt(gauge, ReadoutX, ReadoutY)) << "a reset keeps the last name";
}

TEST_F(LoggerPanel, ExcludedEventLeavesReadoutAndTooltipAsTheyWere) {
    // The lamp click at the end of each pass means the first pass runs with logging off and the
    // second with it on.
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging on" : "logging off");
        Event(0x10000, 1, 1);
        std::string readout = RefreshText(gauge);
        std::string tooltip = TooltipAt(gauge, ReadoutX, ReadoutY);
        EXPECT_EQ("KEY_NULL", tooltip);
        // This event must change neither the readout nor the tooltip.
        Event(0x100E4, 1, 1);
        EXPECT_EQ(readout, RefreshText(gauge));
        EXPECT_EQ(tooltip, TooltipAt(gauge, ReadoutX, ReadoutY));
        ClickLamp();
    }
    // Two: one counted event per pass. The excluded events are not counted, and neither switching
    // on nor switching off clears the count.
    EXPECT_EQ("Events = 00002", RefreshText(gauge));
}

// Each point names the routine a click there runs: the lamp's, the reset's,
// or none (the gap x 66 to 71, and outside both boxes).
TEST_F(LoggerPanel, ClicksReachTheAreaUnderThePoint) {
    // The lamp box covers x 5..65 and the reset box x 72..126, both on rows 20..52.
    const void* toggle = gauge->mouseAreas[11].routine;
    const void* reset = gauge->mouseAreas[10].routine;
    const struct {
        int x, y;
        const void* routine;
    } points[] = {
        {5, 20, toggle},  {65, 52, toggle}, {30, 35, toggle}, {72, 20, reset},  {126, 52, reset},
        {66, 20, nullptr}, {71, 52, nullptr}, {68, 35, nullptr}, {4, 35, nullptr}, {30, 19, nullptr},
        {30, 53, nullptr}, {127, 35, nullptr}, {100, 10, nullptr}, {60, 65, nullptr},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        // Each point starts with no log file, so the check below sees only what this click wrote.
        DeleteFileA(LogPath().c_str());
        // The lamp state carries over from one point to the next within the test, so it is read
        // before each click.
        bool wasOn = ShownImage(gauge) == 4353;
        // An event before each click gives a reset or a switch-off something to write.
        Event(0x10000, 1, 1);
        EXPECT_EQ(p.routine, ClickAt(gauge, p.x, p.y));
        bool isOn = ShownImage(gauge) == 4353;
        EXPECT_EQ(p.routine == toggle, wasOn != isOn) << "the lamp switched";
        bool logWritten = FileExists(LogPath());
        // A file appears for a reset, and for a lamp click only when that click switches the lamp
        // off. A switch-on or a miss writes nothing.
        EXPECT_EQ(p.routine == reset || (p.routine == toggle && wasOn), logWritten);
        if (p.routine == reset) EXPECT_EQ("Events = 00000", RefreshText(gauge));
    }
}

// The readout writes at most its 20 bytes into the host's buffer, and nothing
// when the host has not given one.
TEST_F(LoggerPanel, ReadoutStaysWithinTheHostBuffer) {
    GaugeTextElement* readout = FindTextElement(gauge);
    ASSERT_NE(nullptr, readout);
    ASSERT_EQ(nullptr, readout->textBuffer);
    // With a null buffer the callback must return 0.0 and write nothing.
    EXPECT_EQ(0.0, readout->textCallback(readout)) << "no buffer yet";

    // 123456 needs six digits, one more than the zero padding's five. "Events = 123456" is 15
    // characters, 16 bytes with the NUL.
    for (int i = 0; i < 123456; ++i) Event(0x10000, 0, 0);
    EXPECT_EQ("Events = 123456", RefreshText(gauge));
    const char* buffer = TextBufferOf(gauge);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(buffer, readout->textBuffer) << "the host's buffer address is in the element";
    // From byte 16 on, the host's fill must be untouched.
    for (size_t i = 16; i < TextBufferSize; ++i) EXPECT_EQ(TextBufferFill, buffer[i]) << "byte " << i;

    // The callback is pointed at exact+2, which leaves it exactly 20 bytes (indexes 2..21). The
    // 'x' bytes at 0, 1, 22 and 23 must survive.
    char exact[24];
    std::memset(exact, 'x', sizeof exact);
    char* hostBuffer = readout->textBuffer;
    readout->textBuffer = exact + 2;
    EXPECT_EQ(0.0, readout->textCallback(readout));
    // Restores the host's pointer so later refreshes write into the host's buffer again.
    readout->textBuffer = hostBuffer;
    EXPECT_STREQ("Events = 123456", exact + 2);
    EXPECT_EQ('x', exact[0]);
    EXPECT_EQ('x', exact[1]);
    EXPECT_EQ('x', exact[22]);
    EXPECT_EQ('x', exact[23]);
}

}  // namespace
