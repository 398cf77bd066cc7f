// The gauge "TrafficInfo".
#include "../systems_module.h"

void HOSTCALL TrafficGaugeCallback(GaugeRecord*, int32_t, uint32_t) {}
