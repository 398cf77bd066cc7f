// TruncateTowardZero, TruncateBitsToInt32 and TruncatedLowWord: exact
// truncation for every double in range, a defined answer for the rest,
// under whatever rounding mode the host's FPU is in.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "truncation.h"

namespace {

struct TruncationCase {
    double value;
    int64_t expected;
};

const double Infinity = std::numeric_limits<double>::infinity();
const double NotANumber = std::numeric_limits<double>::quiet_NaN();
const double TwoTo63 = 9223372036854775808.0;

const TruncationCase Cases[] = {
    {0.0, 0},
    {-0.0, 0},
    {std::numeric_limits<double>::denorm_min(), 0},
    {-std::numeric_limits<double>::denorm_min(), 0},
    {0.5, 0},
    {-0.5, 0},
    {0.9999999999999999, 0},
    {-0.9999999999999999, 0},
    {1.0, 1},
    {-1.0, -1},
    {1.5, 1},
    {-1.5, -1},
    {2.5, 2},
    {-2.5, -2},
    {2.7, 2},
    {-2.7, -2},
    {1005.0, 1005},
    {-2002.9, -2002},
    {2147483647.0, 2147483647},
    {2147483647.9, 2147483647},
    {2147483648.0, 2147483648LL},
    {-2147483648.0, -2147483648LL},
    {-2147483648.9, -2147483648LL},
    {-2147483649.0, -2147483649LL},
    {4294967295.5, 4294967295LL},
    {4294967296.0, 4294967296LL},
    {4503599627370495.5, 4503599627370495LL},    // 2^52 - 0.5: the last half
    {-4503599627370495.5, -4503599627370495LL},
    {4503599627370496.0, 4503599627370496LL},    // 2^52: no fraction bits left
    {9007199254740993.0, 9007199254740992LL},    // rounds to 2^53 when written
    {4611686018427387904.0, 4611686018427387904LL},  // 2^62
    {9223372036854774784.0, 9223372036854774784LL},  // the largest double below 2^63
    {-9223372036854774784.0, -9223372036854774784LL},
    {-TwoTo63, INT64_MIN},
    {TwoTo63, INT64_MIN},
    {-TwoTo63 * 2, INT64_MIN},
    {-TwoTo63 * 1.5, INT64_MIN},                    // between -2^64 and -2^63: must not wrap
    {-TwoTo63 * 1.9999999999999998, INT64_MIN},
    {1e300, INT64_MIN},
    {-1e300, INT64_MIN},
    {std::numeric_limits<double>::max(), INT64_MIN},
    {Infinity, INT64_MIN},
    {-Infinity, INT64_MIN},
    {NotANumber, INT64_MIN},
    {-NotANumber, INT64_MIN},
};

// A conversion that borrowed the FPU's current rounding would round 2.7 up
// to 3 or -2.7 down to -3 in one of these.
const int RoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

TEST(TruncationTest, EveryCaseUnderEveryRoundingMode) {
    for (int mode : RoundingModes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const TruncationCase& c : Cases) {
            volatile double input = c.value;  // not folded at compile time
            EXPECT_EQ(TruncateTowardZero(input), c.expected) << "value " << c.value << ", rounding mode " << mode;
            EXPECT_EQ(std::fegetround(), mode) << "value " << c.value << " changed the rounding mode";
        }
        std::fesetround(FE_TONEAREST);
    }
}

// The 32-bit routine on a value's bits: the 64-bit answer where that fits in
// 32 bits, the caller's stand-in for everything else.
int32_t TruncateToInt32(double value, int32_t otherwise) {
    uint32_t bits[2];
    std::memcpy(bits, &value, sizeof bits);
    return TruncateBitsToInt32(bits[0], bits[1], otherwise);
}

bool FitsIn32Bits(int64_t whole) { return whole >= INT32_MIN && whole <= INT32_MAX; }

TEST(TruncationTest, BitsTo32BitsEveryCase) {
    const int32_t Otherwise[] = {0, INT32_MIN, 7};
    for (int32_t otherwise : Otherwise)
        for (const TruncationCase& c : Cases) {
            int32_t expected = FitsIn32Bits(c.expected) ? static_cast<int32_t>(c.expected) : otherwise;
            EXPECT_EQ(TruncateToInt32(c.value, otherwise), expected) << "value " << c.value << ", otherwise " << otherwise;
        }
}

TEST(TruncationTest, LowWordEveryCase) {
    for (const TruncationCase& c : Cases) {
        uint32_t bits[2];
        std::memcpy(bits, &c.value, sizeof bits);
        EXPECT_EQ(TruncatedLowWord(bits[0], bits[1]), static_cast<uint32_t>(static_cast<uint64_t>(c.expected)))
            << "value " << c.value;
    }
}

// Every power of two from 2^-1 to 2^64, and values around it, with bits
// that land below, across and above the 32-bit boundary of the result.
TEST(TruncationTest, LowWordAgreesWithTheWholeTruncationAtEveryExponent) {
    for (int exponent = -1; exponent <= 64; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        for (double value : {power, power * 1.0000001, power * 1.5, power * 1.9999999, power * 1.2345678901}) {
            for (double sign : {1.0, -1.0}) {
                volatile double input = sign * value;
                uint32_t bits[2];
                double copy = input;
                std::memcpy(bits, &copy, sizeof bits);
                ASSERT_EQ(TruncatedLowWord(bits[0], bits[1]),
                          static_cast<uint32_t>(static_cast<uint64_t>(TruncateTowardZero(input))))
                    << "value " << copy;
            }
        }
    }
}

// Every double from -2^31 - 1 to 2^31 in steps that hit whole numbers,
// halves and values a hair either side of them, against the compiler's own
// conversion.
TEST(TruncationTest, AgreesWithTheCompilersConversionAcrossThe32BitRange) {
    const double steps[] = {0.25, 0.5, 0.9999999, 1.0000001};
    for (double step : steps)
        for (double base = -2147483649.0; base < 2147483648.0; base += 65536.0 * 1021.0 + step) {
            for (double offset : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
                volatile double input = base + offset;
                if (!(input > -TwoTo63 && input < TwoTo63)) continue;
                ASSERT_EQ(TruncateTowardZero(input), static_cast<int64_t>(input)) << "value " << input;
                int64_t whole = static_cast<int64_t>(input);
                ASSERT_EQ(TruncateToInt32(input, 7), FitsIn32Bits(whole) ? whole : 7) << "value " << input;
            }
        }
}

}  // namespace
