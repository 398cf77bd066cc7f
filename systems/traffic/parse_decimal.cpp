// The gauge's parameter text is a bare run of decimal digits; anything else
// (a sign, a blank, an empty text) counts as no parameter at all.
#include "traffic_monitor.h"

bool ParseDecimal(const char* text, uint32_t* value) {
    uint32_t result = 0;  // unsigned, so an over-long text wraps instead of overflowing
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) result = result * 10u + static_cast<uint32_t>(*p - '0');
    *value = result;
    return p != text && *p == '\0';
}
