// Names of the host's key events, for the log and the readout's tooltip.
// The table is indexed directly by id - KeyEventFirstId; callers check the
// range first, the table has no check of its own.
#pragma once

#include <stdint.h>

const uint32_t KeyEventFirstId = 0x10000;
const uint32_t KeyEventLastId = 0x1052C;
const uint32_t KeyEventNameCount = KeyEventLastId - KeyEventFirstId + 1;  // 1325

extern const char* const KeyEventNameTable[KeyEventNameCount];
