// The headless traffic service. Both objects are plain records whose first
// field is the address of a routine table laid out by slot number; slots the
// module may not call lead to a trap that stops the process, so a call
// through a wrong slot fails loudly instead of unbalancing the stack.
#include "traffic_service.h"

#include <cstdio>
#include <utility>

#include "headless_host.h"

namespace headless {
namespace {

// The slot counts are the struct sizes in pointer-sized words, so each word of a table gets either
// a routine or a trap.
const unsigned ServiceSlotCount = sizeof(TrafficServiceSlots) / sizeof(void*);
// What a successful GetObjectValue returns: nonzero with a zero low byte, so
// that a caller that takes the result as a one-byte truth value sees failure.
const uint32_t ReadSucceeded = 0x100;
const unsigned InterfaceSlotCount = sizeof(TrafficInfoSlots) / sizeof(void*);

// A host object: its routine table comes first.
struct SlotObject {
    // As the first member, this pointer sits at the object's address, where a call through a
    // virtual slot reads it.
    void* const* slots;  // routine table, indexed by slot number
};

struct SimVarName {
    const char* name;  // as the module names it
    uint32_t id;       // what LookupSimVar answers
};
// These ids are what LookupSimVar answers, and SimVarNameOf maps them back to names. Names not
// listed give 0, and ids not listed give an empty name.
const SimVarName SimVarNames[] = {
    {"PLANE LATITUDE", 0x501}, {"PLANE LONGITUDE", 0x502}, {"PLANE ALTITUDE", 0x503},
    {"ENG COMBUSTION", 0x504}, {"IS USER SIM", 0x505},     {"MAGVAR", 0x506},
};

// A reportedCount of 0 means FindObjectsInRadius returns the number of ids it actually wrote.
struct TrafficState {
    std::vector<TrafficObject> objects;
    bool interfaceAvailable = true;
    int32_t flag = 0;
    uint32_t reportedCount = 0;
    std::vector<TrafficCall> calls;
};

TrafficState& Traffic() {
    static TrafficState state;
    return state;
}

void RecordTraffic(const TrafficCall& call) { Traffic().calls.push_back(call); }

// Exit code 71 marks a call to an unwired traffic slot, and the message names the object and the
// slot.
[[noreturn]] void Trap(const char* object, unsigned slot) {
    std::fprintf(stderr, "headless host: a module called slot %u of the traffic %s, which it may not call\n",
                 slot, object);
    std::fflush(stderr);
    ExitProcess(71);
}
// Each slot number gets its own instantiation, so a trap knows its slot without taking arguments.
template <unsigned N>
void HOSTCALL ServiceTrap() { Trap("service", N); }
template <unsigned N>
void HOSTCALL InterfaceTrap() { Trap("interface ITrafficInfo", N); }

template <unsigned... N>
std::vector<void*> ServiceTraps(std::integer_sequence<unsigned, N...>) {
    return {reinterpret_cast<void*>(&ServiceTrap<N>)...};
}
template <unsigned... N>
std::vector<void*> InterfaceTraps(std::integer_sequence<unsigned, N...>) {
    return {reinterpret_cast<void*>(&InterfaceTrap<N>)...};
}

// These globals start zero-initialized, so their slots are null until InstallTrafficService fills
// them. Their addresses are the objects handed to the module.
SlotObject InterfaceObject;
SlotObject ServiceObject;

// Every slot of ITrafficInfo is called with the interface itself first.
void CheckInterface(SlotObject* self, unsigned slot) {
    // The check compares addresses only, and any other object ends the process with code 72.
    if (self == &InterfaceObject) return;
    std::fprintf(stderr, "headless host: slot %u of the traffic interface called on another object\n", slot);
    std::fflush(stderr);
    ExitProcess(72);
}

const char* SimVarNameOf(uint32_t id) {
    for (const SimVarName& simVar : SimVarNames)
        if (simVar.id == id) return simVar.name;
    // An unknown id gives an empty name, which matches no field in GetObjectValue.
    return "";
}

// ---- the service object -----------------------------------------------------
void* HOSTCALL RequestInterface(SlotObject* self, const char* name) {
    TrafficCall call{SlotRequestInterface, name ? name : ""};
    // The request succeeds only on the service object, with exactly the service name, and while
    // availability is on. The recorded result is 1 or 0.
    bool known = self == &ServiceObject && call.text == TRAFFIC_SERVICE_NAME && Traffic().interfaceAvailable;
    call.result = known;
    RecordTraffic(call);
    return known ? &InterfaceObject : nullptr;
}

// ---- ITrafficInfo -------------------------------------------------------------
uint32_t HOSTCALL LookupSimVar(SlotObject* self, const char* name) {
    CheckInterface(self, SlotLookupSimVar);
    TrafficCall call{SlotLookupSimVar, name ? name : ""};
    // An unknown name is recorded and answered with 0.
    call.result = TrafficSimVarId(call.text);
    RecordTraffic(call);
    return call.result;
}

UnitsId HOSTCALL LookupUnits(SlotObject* self, const char* name) {
    CheckInterface(self, SlotLookupUnits);
    TrafficCall call{SlotLookupUnits, name ? name : ""};
    // This shares its ids with the host's GetUnitsId, so a units name gets the same id from both.
    UnitsId units = UnitsIdOf(call.text);
    call.units = units;
    call.result = static_cast<uint32_t>(units);
    RecordTraffic(call);
    return units;
}

uint32_t HOSTCALL FindObjectsInRadius(SlotObject* self, double radius, uint32_t maximum, uint32_t* ids) {
    CheckInterface(self, SlotFindObjectsInRadius);
    TrafficCall call{SlotFindObjectsInRadius, {}};
    call.radius = radius;
    call.maximum = maximum;
    call.buffer = ids;
    const auto& objects = Traffic().objects;
    uint32_t written = 0;
    // At most the smaller of maximum and the object count is copied, in list order, and the radius
    // is only recorded. With 3 objects and a maximum of 2, two ids are written and 2 is returned,
    // unless reportedCount is set to, say, 5, in which case 5 is returned.
    for (; written < maximum && written < objects.size(); ++written) ids[written] = objects[written].id;
    call.result = Traffic().reportedCount ? Traffic().reportedCount : written;
    RecordTraffic(call);
    return call.result;
}

int32_t HOSTCALL GetObjectValue(SlotObject* self, uint32_t objectId, uint32_t simVarId, UnitsId units,
                                double* value, int32_t index) {
    CheckInterface(self, SlotGetObjectValue);
    TrafficCall call{SlotGetObjectValue, SimVarNameOf(simVarId)};
    call.objectId = objectId;
    call.simVarId = simVarId;
    call.units = units;
    call.index = index;
    const TrafficObject* object = nullptr;
    // The loop does not stop at a match, so when ids repeat, the last matching object wins.
    for (const TrafficObject& candidate : Traffic().objects)
        if (candidate.id == objectId) object = &candidate;
    struct Field {
        const char* name;
        TrafficRead read;
        double TrafficObject::*number;
        bool TrafficObject::*truth;
    };
    const Field fields[] = {
        {"IS USER SIM", ReadUserFlag, nullptr, &TrafficObject::user},
        {"ENG COMBUSTION", ReadEngine, nullptr, &TrafficObject::engineRunning},
        {"PLANE LATITUDE", ReadLatitude, &TrafficObject::latitude, nullptr},
        {"PLANE LONGITUDE", ReadLongitude, &TrafficObject::longitude, nullptr},
        {"PLANE ALTITUDE", ReadAltitude, &TrafficObject::altitude, nullptr},
        {"MAGVAR", ReadMagneticVariation, &TrafficObject::magneticVariation, nullptr},
    };
    for (const Field& field : fields) {
        // A read succeeds only if the object exists, its name matches, and its failing bit is
        // clear. Otherwise the result stays 0 and the value is left untouched. The name comes from
        // simVarId, so units and index are recorded but do not change the answer.
        if (!object || call.text != field.name || (object->failingReads & field.read)) continue;
        *value = field.number ? object->*field.number : (object->*field.truth ? 1.0 : 0.0);
        call.result = ReadSucceeded;
    }
    RecordTraffic(call);
    return static_cast<int32_t>(call.result);
}

int32_t HOSTCALL QueryTrafficFlag(SlotObject* self) {
    CheckInterface(self, SlotQueryTrafficFlag);
    TrafficCall call{SlotQueryTrafficFlag, {}};
    // The flag is recorded as its unsigned bit pattern, and the signed value is returned.
    call.result = static_cast<uint32_t>(Traffic().flag);
    RecordTraffic(call);
    return Traffic().flag;
}

std::vector<void*>& ServiceSlots() {
    // The table is built once. Its vector is never resized afterwards, so the data pointer stored
    // in ServiceObject stays valid.
    static std::vector<void*> slots = [] {
        std::vector<void*> table = ServiceTraps(std::make_integer_sequence<unsigned, ServiceSlotCount>());
        table[SlotRequestInterface] = reinterpret_cast<void*>(&RequestInterface);
        return table;
    }();
    return slots;
}

std::vector<void*>& InterfaceSlots() {
    // Only the five wired slots call routines, and every other slot traps with its own number.
    static std::vector<void*> slots = [] {
        std::vector<void*> table = InterfaceTraps(std::make_integer_sequence<unsigned, InterfaceSlotCount>());
        table[SlotLookupSimVar] = reinterpret_cast<void*>(&LookupSimVar);
        table[SlotLookupUnits] = reinterpret_cast<void*>(&LookupUnits);
        table[SlotFindObjectsInRadius] = reinterpret_cast<void*>(&FindObjectsInRadius);
        table[SlotGetObjectValue] = reinterpret_cast<void*>(&GetObjectValue);
        table[SlotQueryTrafficFlag] = reinterpret_cast<void*>(&QueryTrafficFlag);
        return table;
    }();
    return slots;
}

}  // namespace

void InstallTrafficService() {
    // This resets objects, settings and calls. The tables are reused, and registering again
    // replaces any earlier entry under the same name.
    Traffic() = TrafficState();
    ServiceObject.slots = ServiceSlots().data();
    InterfaceObject.slots = InterfaceSlots().data();
    RegisterService(TRAFFIC_SERVICE_NAME, &ServiceObject);
}

void SetTrafficObjects(const std::vector<TrafficObject>& objects) { Traffic().objects = objects; }
void SetTrafficInterfaceAvailable(bool available) { Traffic().interfaceAvailable = available; }
void SetTrafficFlag(int32_t flag) { Traffic().flag = flag; }
// Setting 0 returns FindObjectsInRadius to reporting the number of ids it actually wrote.
void SetReportedObjectCount(uint32_t count) { Traffic().reportedCount = count; }

uint32_t TrafficSimVarId(const std::string& name) {
    for (const SimVarName& simVar : SimVarNames)
        if (name == simVar.name) return simVar.id;
    return 0;
}

const std::vector<TrafficCall>& TrafficCalls() { return Traffic().calls; }

size_t CountTrafficCalls(TrafficSlot slot) {
    size_t count = 0;
    for (const TrafficCall& call : Traffic().calls) count += call.slot == slot;
    return count;
}

// Counts only the calls whose slot and text both match, so counting GetObjectValue calls for
// "MAGVAR" ignores reads of any other variable.
size_t CountTrafficCalls(TrafficSlot slot, const std::string& text) {
    size_t count = 0;
    for (const TrafficCall& call : Traffic().calls) count += call.slot == slot && call.text == text;
    return count;
}

// This clears only the call log, while objects, settings and the registration stay in place.
void ClearTrafficCalls() { Traffic().calls.clear(); }

}  // namespace headless
