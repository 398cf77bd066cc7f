// Truncation of a double toward zero, for every float-to-integer conversion
// of this module. The compiler's own conversion on x87 (the module runs on
// processors without SSE2) switches the FPU control word to round-toward-
// zero and back around each one, which costs more than the rest of a sound
// pass; this works on the number's bits with integer instructions only, is
// exact for every input and leaves the FPU's modes alone.
//
// Callers decide what NaN and out-of-range values mean to them and test for
// them first; these routines only give them a defined answer. The 32-bit one
// is for hot paths that hold a value's bits already and need no more than
// 32 bits: on this processor each 64-bit shift is several instructions.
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
    // From 2^63 in magnitude on nothing fits but -2^63 itself, which is
    // INT64_MIN anyway.
    if (exponent >= 63) return INT64_MIN;
    const uint64_t significand = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    // Bits below the binary point fall off the right end of the shift.
    const uint64_t magnitude = exponent >= 52 ? significand << (exponent - 52) : significand >> (52 - exponent);
    if (bits >> 63) return static_cast<int64_t>(0 - magnitude);
    return static_cast<int64_t>(magnitude);
}

// The integer part of the double whose bits are high:low (high holds the
// sign and the exponent) when it fits in 32 bits, that is for
// -2^31 - 1 < value < 2^31; `otherwise` for anything else (NaN, infinities,
// larger magnitudes).
inline int32_t TruncateBitsToInt32(uint32_t low, uint32_t high, int32_t otherwise) {
    const uint32_t exponent = ((high >> 20) & 0x7FF) - 1023;  // wraps for |value| < 1
    if (exponent > 31) return exponent > 0x7FFFFFFFu ? 0 : otherwise;
    // The significand's top 32 bits, its leading 1 at bit 31; shifting right
    // by 31 - exponent leaves the integer part, the fraction falls off.
    const uint32_t top = 0x80000000u | (high << 11) | (low >> 21);
    const uint32_t magnitude = top >> (31 - exponent);
    if (high >> 31) return magnitude > 0x80000000u ? otherwise : static_cast<int32_t>(0u - magnitude);
    return magnitude > 0x7FFFFFFFu ? otherwise : static_cast<int32_t>(magnitude);
}

// The low 32 bits of TruncateTowardZero of the double whose bits are
// high:low, for every input (0 wherever that gives INT64_MIN), with 32-bit
// integer instructions only.
inline uint32_t TruncatedLowWord(uint32_t low, uint32_t high) {
    const uint32_t exponent = ((high >> 20) & 0x7FF) - 1023;  // wraps for |value| < 1
    if (exponent > 62) return 0;  // |value| < 1, or 2^63 and beyond: no low bits either way
    const uint32_t significandHigh = (high & 0x000FFFFF) | 0x00100000;
    uint32_t word;
    if (exponent >= 52)
        word = low << (exponent - 52);
    else if (exponent >= 21)
        word = (low >> (52 - exponent)) | (significandHigh << (exponent - 20));
    else
        word = significandHigh >> (20 - exponent);
    return high >> 31 ? 0u - word : word;
}
