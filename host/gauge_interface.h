// The host's gauge interface: the records it reads from a module and the
// service table it hands to one. Every layout here is a contract with the
// host; the static_asserts pin each size and offset.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define HOSTCALL __stdcall

typedef int32_t NamedVarId;  // -1 while no variable of that name exists
typedef int32_t UnitsId;

// Service messages a gauge callback acts on; every other number is ignored.
enum ServiceMessage : int32_t {
    ServicePreUpdate = 6,    // first update pass of a panel cycle
    ServicePostUpdate = 10,  // second update pass of a panel cycle
    ServiceDestroy = 12,     // the gauge is about to be destroyed
    ServiceDisconnect = 15,  // the module is being disconnected before unload
};

#pragma pack(push, 4)
// A host token variable: the module sets tokenNumber, the host fills the rest.
struct TokenVar {
    uint32_t tokenNumber;  // which token to read
    uint32_t hostWord1;    // filled by the host
    uint32_t hostWord2;    // filled by the host
    double currentValue;   // the token's value after ReadTokenVar
    uint64_t hostValue;    // filled by the host
};
#pragma pack(pop)
static_assert(sizeof(TokenVar) == 28, "TokenVar");
static_assert(offsetof(TokenVar, tokenNumber) == 0, "TokenVar.tokenNumber");
static_assert(offsetof(TokenVar, hostWord1) == 4, "TokenVar.hostWord1");
static_assert(offsetof(TokenVar, hostWord2) == 8, "TokenVar.hostWord2");
static_assert(offsetof(TokenVar, currentValue) == 12, "TokenVar.currentValue");
static_assert(offsetof(TokenVar, hostValue) == 20, "TokenVar.hostValue");

struct GaugeRecord;
struct GaugeElement;

typedef void(HOSTCALL* ModuleRoutine)();
typedef void(HOSTCALL* GaugeCallback)(GaugeRecord* gauge, int32_t message, uint32_t extra);
typedef void(HOSTCALL* ElementListRoutine)();
typedef void(HOSTCALL* ElementListRoutineWithValue)(uint32_t value);
typedef int32_t(HOSTCALL* MouseRoutine)(uint32_t first, uint32_t second);

// One entry of ImportTable: the host recognises entry 0x0F and stores the
// address of its PanelServices table into it.
struct ImportEntry {
    uint32_t id;    // 0x0F for the panel services, 0 at the end
    void** table;   // written by the host
};
static_assert(sizeof(ImportEntry) == 8, "ImportEntry");

struct ImportTableRecord {
    ImportEntry services;    // id 0x0F; the host fills .table
    ImportEntry terminator;  // id 0, null
};
static_assert(sizeof(ImportTableRecord) == 16, "ImportTable");
static_assert(offsetof(ImportTableRecord, services.table) == 4, "ImportTable.services");
static_assert(offsetof(ImportTableRecord, terminator) == 8, "ImportTable.terminator");

const uint32_t ImportPanelServicesId = 0x0F;
const uint32_t LinkageModuleId = 0x13;
const uint32_t LinkageVersion = 0x900;
const uint32_t GaugeHeaderVersion = 800;

// Linkage with its gauge list: GaugeCount record pointers, then a null.
template <unsigned GaugeCount>
struct ModuleLinkage {
    uint32_t moduleId;                    // 0x13
    ModuleRoutine init;                   // called once after load
    ModuleRoutine deinit;                 // called once before unload
    uint32_t reserved12;                  // 0
    uint32_t reserved16;                  // 0
    uint32_t version;                     // 0x900
    GaugeRecord* gauges[GaugeCount + 1];  // ends with null
};
static_assert(offsetof(ModuleLinkage<1>, moduleId) == 0, "Linkage.moduleId");
static_assert(offsetof(ModuleLinkage<1>, init) == 4, "Linkage.init");
static_assert(offsetof(ModuleLinkage<1>, deinit) == 8, "Linkage.deinit");
static_assert(offsetof(ModuleLinkage<1>, version) == 20, "Linkage.version");
static_assert(offsetof(ModuleLinkage<1>, gauges) == 24, "Linkage.gauges");
static_assert(offsetof(ModuleLinkage<1>, reserved12) == 12, "Linkage.reserved12");
static_assert(offsetof(ModuleLinkage<1>, reserved16) == 16, "Linkage.reserved16");
static_assert(sizeof(ModuleLinkage<1>) == 32, "Linkage of one gauge");
static_assert(sizeof(ModuleLinkage<2>) == 36, "Linkage of two gauges");

struct GaugeRecord {
    uint32_t headerVersion;                // 800
    const char* name;                      // the gauge's name in panel.cfg
    GaugeElement** elementList;            // variable holding the top element
    ElementListRoutine query;              // element-list routines, bound to
    ElementListRoutineWithValue install;   // this record
    ElementListRoutine initialize;
    ElementListRoutine update;
    ElementListRoutineWithValue generate;
    ElementListRoutine draw;
    ElementListRoutine kill;
    uint32_t reserved40;                   // 0
    uint32_t sizeMillimetres;              // default size
    uint32_t reserved48[8];                // 0
    struct MouseArea* mouseAreas;          // the gauge's mouse list
    GaugeCallback callback;                // service messages
    uint32_t userValue;                    // 0
    const char* parameters;                // set by the host at creation
    uint8_t hostArea[156];                 // left to the host
};
static_assert(sizeof(GaugeRecord) == 252, "GaugeRecord");
static_assert(offsetof(GaugeRecord, name) == 4, "GaugeRecord.name");
static_assert(offsetof(GaugeRecord, elementList) == 8, "GaugeRecord.elementList");
static_assert(offsetof(GaugeRecord, query) == 12, "GaugeRecord.query");
static_assert(offsetof(GaugeRecord, install) == 16, "GaugeRecord.install");
static_assert(offsetof(GaugeRecord, initialize) == 20, "GaugeRecord.initialize");
static_assert(offsetof(GaugeRecord, update) == 24, "GaugeRecord.update");
static_assert(offsetof(GaugeRecord, generate) == 28, "GaugeRecord.generate");
static_assert(offsetof(GaugeRecord, draw) == 32, "GaugeRecord.draw");
static_assert(offsetof(GaugeRecord, kill) == 36, "GaugeRecord.kill");
static_assert(offsetof(GaugeRecord, reserved40) == 40, "GaugeRecord.reserved40");
static_assert(offsetof(GaugeRecord, sizeMillimetres) == 44, "GaugeRecord.sizeMillimetres");
static_assert(offsetof(GaugeRecord, reserved48) == 48, "GaugeRecord.reserved48");
static_assert(offsetof(GaugeRecord, mouseAreas) == 80, "GaugeRecord.mouseAreas");
static_assert(offsetof(GaugeRecord, callback) == 84, "GaugeRecord.callback");
static_assert(offsetof(GaugeRecord, userValue) == 88, "GaugeRecord.userValue");
static_assert(offsetof(GaugeRecord, parameters) == 92, "GaugeRecord.parameters");
static_assert(offsetof(GaugeRecord, hostArea) == 96, "GaugeRecord.hostArea");

enum GaugeElementKind : uint32_t {
    ElementStaticImage = 0,
    ElementText = 2,
    ElementImageByValue = 4,
};

// The first 60 bytes that every element kind shares; a static image is this
// and 36 bytes left to the host.
struct GaugeElementHead {
    uint32_t kind;                 // GaugeElementKind
    int32_t bitmapId;              // bitmap resource, -1 for none
    int32_t x;                     // position within the gauge, pixels
    int32_t y;
    uint32_t hostArea16[4];        // left to the host
    GaugeRecord* owner;            // the gauge that owns the element
    uint32_t hostArea36;           // left to the host
    GaugeElement** children;       // null-terminated list, or null
    uint32_t reserved44;           // 0
    uint32_t imageFlags;
    uint32_t reserved52[2];        // 0
};
static_assert(sizeof(GaugeElementHead) == 60, "GaugeElementHead");
static_assert(offsetof(GaugeElementHead, bitmapId) == 4, "GaugeElement.bitmapId");
static_assert(offsetof(GaugeElementHead, x) == 8, "GaugeElement.x");
static_assert(offsetof(GaugeElementHead, y) == 12, "GaugeElement.y");
static_assert(offsetof(GaugeElementHead, hostArea16) == 16, "GaugeElement.hostArea16");
static_assert(offsetof(GaugeElementHead, owner) == 32, "GaugeElement.owner");
static_assert(offsetof(GaugeElementHead, hostArea36) == 36, "GaugeElement.hostArea36");
static_assert(offsetof(GaugeElementHead, children) == 40, "GaugeElement.children");
static_assert(offsetof(GaugeElementHead, reserved44) == 44, "GaugeElement.reserved44");
static_assert(offsetof(GaugeElementHead, imageFlags) == 48, "GaugeElement.imageFlags");
static_assert(offsetof(GaugeElementHead, reserved52) == 52, "GaugeElement.reserved52");

struct GaugeElement {
    GaugeElementHead head;
    uint8_t hostArea[36];  // left to the host
};
static_assert(sizeof(GaugeElement) == 96, "GaugeElement");
static_assert(offsetof(GaugeElement, hostArea) == 60, "GaugeElement.hostArea");

enum MouseAreaKind : uint32_t {
    MouseEnd = 0,
    MouseParentBegin = 1,
    MouseChild = 2,
    MouseParentEnd = 3,
    MouseParentText = 4,
};

struct MouseArea {
    uint32_t kind;       // MouseAreaKind
    int32_t x, y;        // box within the gauge, pixels
    int32_t width, height;
    int32_t cursor;      // -1 for none
    uint32_t helpId;     // 0
    uint32_t flags;      // mouse actions that call the routine
    uint32_t eventId;    // kind 4: number of text arguments
    const void* routine; // kind 2: MouseRoutine; kind 4: the text
    const void* data;    // kind 4: the argument list
};
static_assert(sizeof(MouseArea) == 44, "MouseArea");
static_assert(offsetof(MouseArea, x) == 4, "MouseArea.x");
static_assert(offsetof(MouseArea, y) == 8, "MouseArea.y");
static_assert(offsetof(MouseArea, width) == 12, "MouseArea.width");
static_assert(offsetof(MouseArea, height) == 16, "MouseArea.height");
static_assert(offsetof(MouseArea, cursor) == 20, "MouseArea.cursor");
static_assert(offsetof(MouseArea, helpId) == 24, "MouseArea.helpId");
static_assert(offsetof(MouseArea, flags) == 28, "MouseArea.flags");
static_assert(offsetof(MouseArea, eventId) == 32, "MouseArea.eventId");
static_assert(offsetof(MouseArea, routine) == 36, "MouseArea.routine");
static_assert(offsetof(MouseArea, data) == 40, "MouseArea.data");
