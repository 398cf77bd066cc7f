// The name table as the log and the tooltip rely on it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "key_event_names.h"

namespace {

// Indexes the table by offset from KeyEventFirstId without a range check, so callers keep id
// between KeyEventFirstId and KeyEventLastId.
const char* NameOf(uint32_t id) { return KeyEventNameTable[id - KeyEventFirstId]; }

// 0x1052C - 0x10000 = 0x52C = 1324, plus one for the first id gives 1325. Both the exported count
// and the array's own size are checked.
TEST(KeyEventNames, CoverTheIdsFrom0x10000To0x1052C) {
    EXPECT_EQ(1325u, KeyEventNameCount);
    EXPECT_EQ(1325u, sizeof KeyEventNameTable / sizeof KeyEventNameTable[0]);
}

TEST(KeyEventNames, CountsLengthsAndUniqueness) {
    // shortest starts above any name's length so the first name lowers it.
    size_t hostNames = 0, notUsed = 0, shortest = 1000, longest = 0;
    std::set<std::string> seen;
    for (uint32_t i = 0; i < KeyEventNameCount; ++i) {
        const char* name = KeyEventNameTable[i];
        ASSERT_NE(nullptr, name) << "index " << i;
        size_t length = std::strlen(name);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        // The placeholder repeats 151 times, so it is exempt from the prefix and uniqueness
        // checks.
        if (std::strcmp(name, "--Not Used--") == 0) {
            ++notUsed;
            continue;
        }
        EXPECT_EQ(0, std::strncmp(name, "KEY_", 4)) << std::hex << "0x" << KeyEventFirstId + i << " " << name;
        // Counted beside the expectation so the totals add up: 1174 prefixed names plus 151
        // placeholders make 1325.
        hostNames += std::strncmp(name, "KEY_", 4) == 0;
        EXPECT_TRUE(seen.insert(name).second) << "repeated: " << name;
        // Upper-case letters, digits and underscores only; a blank is allowed solely as the last
        // character.
        for (const char* p = name; *p; ++p)
            EXPECT_TRUE((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_' ||
                        (*p == ' ' && p[1] == '\0'))
                << "unexpected character in \"" << name << "\"";
    }
    EXPECT_EQ(1174u, hostNames);
    EXPECT_EQ(151u, notUsed);
    EXPECT_EQ(7u, shortest);
    EXPECT_EQ(46u, longest);
}

TEST(KeyEventNames, ExactlyTheseThirtyEndWithABlank) {
    const uint32_t withBlank[] = {0x1015D, 0x1015E, 0x102E1, 0x102EA, 0x102EB, 0x102EC, 0x102ED, 0x10304,
                                  0x10314, 0x1032D, 0x1032E, 0x1032F, 0x10330, 0x10331, 0x10333, 0x10334,
                                  0x10336, 0x10346, 0x1034F, 0x10350, 0x103D0, 0x103E7, 0x1045E, 0x1047C,
                                  0x10484, 0x10485, 0x1049E, 0x104AF, 0x104BB, 0x10519};
    std::set<uint32_t> expected(std::begin(withBlank), std::end(withBlank));
    // Guards against a repeated id in the list, which the set would silently merge.
    ASSERT_EQ(30u, expected.size());
    for (uint32_t id = KeyEventFirstId; id <= KeyEventLastId; ++id) {
        const char* name = NameOf(id);
        size_t length = std::strlen(name);
        bool blank = length > 0 && name[length - 1] == ' ';
        EXPECT_EQ(expected.count(id) == 1, blank) << std::hex << "0x" << id << " \"" << name << "\"";
        // Exactly one trailing blank: the character before it must not be a blank too.
        if (blank) EXPECT_NE(' ', name[length - 2]) << "one blank only";
    }
}

// Spot checks across the table, including the placeholder just before the axis ids, all five main
// axes with their neighbours, and the last id.
TEST(KeyEventNames, NamesOfTheseIds) {
    const struct {
        uint32_t id;
        const char* name;
    } cases[] = {
        {0x10000, "KEY_NULL"},
        {0x10006, "--Not Used--"},
        {0x1015D, "KEY_TRUE_AIRSPEED_CALIBRATE_INC "},
        {0x100E1, "--Not Used--"},
        {0x100E2, "KEY_AXIS_ELEVATOR_SET"},
        {0x100E3, "KEY_AXIS_AILERONS_SET"},
        {0x100E4, "KEY_AXIS_RUDDER_SET"},
        {0x100E5, "KEY_AXIS_THROTTLE_SET"},
        {0x100E6, "KEY_AXIS_ELEV_TRIM_SET"},
        {0x100E7, "KEY_PROP_PITCH_SET"},
        {0x1033F, "KEY_VOR1_OBI_FAST_DEC"},
        {0x10340, "KEY_VOR1_OBI_FAST_INC"},
        {0x1052B, "KEY_VIEW_CAMERA_SELECT_9"},
        {0x1052C, "KEY_VIEW_CAMERA_SELECT_0"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.name, NameOf(c.id)) << std::hex << "0x" << c.id;
}

}  // namespace
