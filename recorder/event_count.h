// The event counter's step. EventCount is a signed 32-bit count that the
// readout prints; past INT32_MAX it stays at INT32_MAX (saturates) rather
// than overflow, so the readout never shows a negative count and the text
// stays within "Events = 2147483647".
#pragma once

#include <stdint.h>

inline int32_t CountOneMore(int32_t count) { return count < INT32_MAX ? count + 1 : INT32_MAX; }
