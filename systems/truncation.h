// Truncation of a double toward zero, for every float-to-integer conversion
// of this module. The compiler's own conversion on x87 (the module runs on
// processors without SSE2) switches the FPU control word to round-toward-
// zero and back around each one, which costs more than the rest of a sound
// pass; this works on the number's bits with integer instructions only, is
// exact for every input and leaves the FPU's modes alone.
//
// Callers decide what NaN and out-of-range values mean to them and test for
// them first; this routine only gives them a defined answer.
#pragma once

#include <stdint.h>
#include <string.h>

// The integer part of `value` when -2^63 <= value < 2^63; INT64_MIN for
// anything else (NaN, infinities, larger magnitudes).
inline int64_t TruncateTowardZero(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < 0) return 0;  // |value| < 1: zeros, fractions, subnormals
    if (exponent > 63) return INT64_MIN;
    const uint64_t significand = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    // Bits below the binary point fall off the right end of the shift.
    const uint64_t magnitude = exponent >= 52 ? significand << (exponent - 52) : significand >> (52 - exponent);
    if (bits >> 63) return static_cast<int64_t>(0 - magnitude);  // -2^63 wraps onto INT64_MIN exactly
    if (exponent == 63) return INT64_MIN;                         // +2^63 and beyond do not fit
    return static_cast<int64_t>(magnitude);
}
