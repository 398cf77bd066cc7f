// The host's traffic service. Both objects belong to the host: each is a
// record whose first field is the address of its table of routines (its
// virtual slots, counted from 0), and every routine takes the object itself
// as its first argument. Only the slots named here are ever called; the
// others are kept as placeholders so that every slot sits at its offset.
#pragma once

#include "gauge_interface.h"

// The name under which the host registers the service, and of the interface
// the service hands out.
#define TRAFFIC_SERVICE_NAME "ITrafficInfo"

struct TrafficServiceObject;
struct TrafficInfoInterface;

typedef TrafficInfoInterface*(HOSTCALL* RequestInterfaceSlot)(TrafficServiceObject* self,
                                                              const char* interfaceName);
typedef uint32_t(HOSTCALL* LookupSimVarSlot)(TrafficInfoInterface* self, const char* simVarName);
typedef UnitsId(HOSTCALL* LookupUnitsSlot)(TrafficInfoInterface* self, const char* unitsName);
typedef uint32_t(HOSTCALL* FindObjectsInRadiusSlot)(TrafficInfoInterface* self, double radiusMetres,
                                                    uint32_t maximumCount, uint32_t* objectIds);
typedef int32_t(HOSTCALL* GetObjectValueSlot)(TrafficInfoInterface* self, uint32_t objectId,
                                              uint32_t simVarId, UnitsId units, double* value,
                                              int32_t index);
typedef int32_t(HOSTCALL* QueryTrafficFlagSlot)(TrafficInfoInterface* self);

// Routine table of the object that GetRegisteredService("ITrafficInfo") returns.
struct TrafficServiceSlots {
    const void* slot0;                      // not called
    const void* slot1;                      // not called
    RequestInterfaceSlot requestInterface;  // slot 2: the interface by name, null if absent
};
static_assert(sizeof(TrafficServiceSlots) == 12, "TrafficServiceSlots");
static_assert(offsetof(TrafficServiceSlots, requestInterface) == 8, "RequestInterface is slot 2");

struct TrafficServiceObject {
    const TrafficServiceSlots* slots;  // the host's routine table
};
static_assert(sizeof(TrafficServiceObject) == 4, "TrafficServiceObject");

// Routine table of the ITrafficInfo interface.
struct TrafficInfoSlots {
    const void* slot0To7[8];                      // not called
    LookupSimVarSlot lookupSimVar;                // slot 8: id of a simulator variable
    LookupUnitsSlot lookupUnits;                  // slot 9: UnitsId valid for the panel services
    FindObjectsInRadiusSlot findObjectsInRadius;  // slot 10: fills the id buffer, returns the count
    const void* slot11;                           // not called
    GetObjectValueSlot getObjectValue;            // slot 12: nonzero when the value was written
    const void* slot13To14[2];                    // not called
    QueryTrafficFlagSlot queryTrafficFlag;        // slot 15: zero or nonzero
};
static_assert(sizeof(TrafficInfoSlots) == 64, "TrafficInfoSlots");
static_assert(offsetof(TrafficInfoSlots, lookupSimVar) == 8 * 4, "LookupSimVar is slot 8");
static_assert(offsetof(TrafficInfoSlots, lookupUnits) == 9 * 4, "LookupUnits is slot 9");
static_assert(offsetof(TrafficInfoSlots, findObjectsInRadius) == 10 * 4, "FindObjectsInRadius is slot 10");
static_assert(offsetof(TrafficInfoSlots, slot11) == 11 * 4, "slot 11");
static_assert(offsetof(TrafficInfoSlots, getObjectValue) == 12 * 4, "GetObjectValue is slot 12");
static_assert(offsetof(TrafficInfoSlots, slot13To14) == 13 * 4, "slots 13 and 14");
static_assert(offsetof(TrafficInfoSlots, queryTrafficFlag) == 15 * 4, "QueryTrafficFlag is slot 15");

struct TrafficInfoInterface {
    const TrafficInfoSlots* slots;  // the host's routine table
};
static_assert(sizeof(TrafficInfoInterface) == 4, "TrafficInfoInterface");
