// The headless host's traffic service "ITrafficInfo": objects with virtual
// slots, as the host hands them out through GetRegisteredService. A test or
// the demo lays out the simulation objects it answers about and reads back
// every call the module made to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gauge_interface.h"
#include "traffic_info.h"

namespace headless {

// Reads of a TrafficObject that fail (GetObjectValue returns zero and leaves
// the value alone); a bitwise or of these.
enum TrafficRead : unsigned {
    ReadUserFlag = 1u << 0,         // "IS USER SIM"
    ReadEngine = 1u << 1,           // "ENG COMBUSTION"
    ReadLatitude = 1u << 2,         // "PLANE LATITUDE"
    ReadLongitude = 1u << 3,        // "PLANE LONGITUDE"
    ReadAltitude = 1u << 4,         // "PLANE ALTITUDE"
    ReadMagneticVariation = 1u << 5,// "MAGVAR"
};

// One simulation object as the service reports it.
struct TrafficObject {
    uint32_t id = 0;                 // object id handed to the module
    bool user = false;               // "IS USER SIM"
    bool engineRunning = false;      // "ENG COMBUSTION" of engine index 1
    double latitude = 0;             // degrees
    double longitude = 0;            // degrees
    double altitude = 0;             // metres
    double magneticVariation = 0;    // degrees
    unsigned failingReads = 0;       // TrafficRead bits
};

// Virtual slots of the two objects, counted from 0, where the host's tables
// hold them.
enum TrafficSlot : unsigned {
    SlotRequestInterface = offsetof(TrafficServiceSlots, requestInterface) / sizeof(void*),  // of the service object
    SlotLookupSimVar = offsetof(TrafficInfoSlots, lookupSimVar) / sizeof(void*),  // the rest of ITrafficInfo
    SlotLookupUnits = offsetof(TrafficInfoSlots, lookupUnits) / sizeof(void*),
    SlotFindObjectsInRadius = offsetof(TrafficInfoSlots, findObjectsInRadius) / sizeof(void*),
    SlotGetObjectValue = offsetof(TrafficInfoSlots, getObjectValue) / sizeof(void*),
    SlotQueryTrafficFlag = offsetof(TrafficInfoSlots, queryTrafficFlag) / sizeof(void*),
};

// One call into the service, as recorded.
struct TrafficCall {
    TrafficSlot slot;
    std::string text;          // interface, variable or units name; GetObjectValue: the variable's name
    double radius = 0;         // FindObjectsInRadius: metres
    uint32_t maximum = 0;      // FindObjectsInRadius: maximum count
    const void* buffer = nullptr;  // FindObjectsInRadius: the id buffer
    uint32_t objectId = 0;     // GetObjectValue
    uint32_t simVarId = 0;     // GetObjectValue
    UnitsId units = 0;         // GetObjectValue
    int32_t index = 0;         // GetObjectValue
    uint32_t result = 0;       // the value returned (ids, count, truth value, flag)
};

// Forgets objects, settings and calls, and registers the service object
// under "ITrafficInfo" with the headless host (call it after ResetHost,
// which forgets registered services).
void InstallTrafficService();

// Objects, in the order FindObjectsInRadius lists them.
void SetTrafficObjects(const std::vector<TrafficObject>& objects);
// RequestInterface answers null when false (default true).
void SetTrafficInterfaceAvailable(bool available);
// Value QueryTrafficFlag returns (default 0).
void SetTrafficFlag(int32_t flag);
// When nonzero, FindObjectsInRadius returns this count whatever it wrote;
// it never writes more than the maximum it was given.
void SetReportedObjectCount(uint32_t count);

// Id that LookupSimVar returns for a variable name (0 for unknown names).
uint32_t TrafficSimVarId(const std::string& name);

const std::vector<TrafficCall>& TrafficCalls();
size_t CountTrafficCalls(TrafficSlot slot);
size_t CountTrafficCalls(TrafficSlot slot, const std::string& text);
void ClearTrafficCalls();

}  // namespace headless
