// The formats soundcheck's DirectSound stand-in takes and refuses, at the
// edges of each rule: what Wine's own DirectSound answers.
#include <gtest/gtest.h>

#include <windows.h>
#include <dsound.h>

#include "device_rules.h"

namespace {

// The alignment and average match the other fields: Pcm(2, 44100, 16) gives an alignment of 4 and
// 176400 bytes a second. bits / 8 truncates, so 12 bits mono gives 1, and the 12-bit case sets 2
// itself.
WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat format;
    format.tag = 1;
    format.channels = channels;
    format.samplesPerSecond = rate;
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.averageBytesPerSecond = rate * format.blockAlign;
    format.bitsPerSample = bits;
    return format;
}

// Each With helper takes the format by value and changes one field, so a case breaks one rule
// while the rest stay consistent.
WaveFormat WithAlign(WaveFormat format, uint16_t align) {
    format.blockAlign = align;
    return format;
}

WaveFormat WithTag(WaveFormat format, uint16_t tag) {
    format.tag = tag;
    return format;
}

WaveFormat WithAverage(WaveFormat format, uint32_t average) {
    format.averageBytesPerSecond = average;
    return format;
}

// One row of the table: the expected code, plus a piece of the refusal's text.
struct RuleCase {
    const char* what;
    WaveFormat format;
    DWORD bytes;
    HRESULT code;
    const char* words;  // part of the refusal; "" when taken
};

TEST(DeviceRules, EachRuleRefusesJustPastItsEdge) {
    // Taken cases come first, then one refusal for each rule. DSBSIZE_MIN - 1 and DSBSIZE_MAX + 1
    // sit one byte past the buffer bounds, and the expected words carry those byte counts.
    const RuleCase cases[] = {
        {"16-bit stereo", Pcm(2, 44100, 16), 1000, DS_OK, ""},
        {"8-bit mono, the smallest buffer", Pcm(1, 22050, 8), DSBSIZE_MIN, DS_OK, ""},
        {"the largest buffer", Pcm(1, 44100, 16), DSBSIZE_MAX, DS_OK, ""},
        {"six channels", Pcm(6, 48000, 16), 1200, DS_OK, ""},
        {"24 bits", Pcm(2, 44100, 24), 600, DS_OK, ""},
        {"32-bit float", WithTag(Pcm(1, 22050, 32), 3), 400, DS_OK, ""},
        {"a rate below DirectSound's frequency range", Pcm(1, 99, 16), 100, DS_OK, ""},
        {"a wrong average is not the device's concern", WithAverage(Pcm(1, 22050, 16), 1), 100, DS_OK, ""},
        {"a block alignment that does not match", WithAlign(Pcm(1, 22050, 16), 4), 100, DS_OK, ""},
        {"no bytes", Pcm(1, 22050, 16), 0, DSERR_INVALIDPARAM, "a sound of 0 bytes"},
        {"below the smallest buffer", Pcm(1, 22050, 16), DSBSIZE_MIN - 1, DSERR_INVALIDPARAM, "a sound of 3 bytes"},
        {"above the largest buffer", Pcm(1, 22050, 16), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM, "268435456 bytes"},
        {"no channels", Pcm(0, 22050, 16), 100, DSERR_INVALIDPARAM, "no channels"},
        {"no rate", Pcm(1, 0, 16), 100, DSERR_INVALIDPARAM, "0 samples a second"},
        {"no block alignment", WithAlign(Pcm(2, 22050, 8), 0), 100, DSERR_INVALIDPARAM, "block alignment of 0"},
        {"no average rate", WithAverage(Pcm(1, 22050, 16), 0), 100, DSERR_INVALIDPARAM, "0 bytes a second"},
        {"12 bits", WithAlign(Pcm(1, 22050, 12), 2), 100, DSERR_INVALIDPARAM, "12 bits per sample"},
        {"40 bits", WithAlign(Pcm(1, 22050, 40), 5), 100, DSERR_INVALIDPARAM, "40 bits per sample"},
        {"ADPCM", WithTag(Pcm(1, 22050, 16), 2), 100, E_NOTIMPL, "format tag 2"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Code and text are checked apart, so a case can fail on either one alone.
        EXPECT_EQ(c.code, DeviceRefusalCode(c.format, c.bytes));
        std::string refusal = DeviceRefusal(c.format, c.bytes);
        // A taken format must give an empty refusal; a refused one must contain the row's words.
        if (c.code == DS_OK)
            EXPECT_EQ("", refusal);
        else
            EXPECT_NE(std::string::npos, refusal.find(c.words)) << refusal;
    }
}

}  // namespace
