// The gauge "Main".
#include "systems_module.h"

HANDLE SimConnectHandle;
UnitsId EnumUnitsId;

void HOSTCALL MainGaugeCallback(GaugeRecord*, int32_t, uint32_t) {}
