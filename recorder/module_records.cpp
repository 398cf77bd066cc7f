// The records through which the host finds this module and draws its one
// gauge, "keyquill": a 129 x 80 panel with a title, a lamp that switches
// recording (bitmaps 4352 "OFF" and 4353 "ON"), an "RST" button and the event
// count. The host writes into some fields (the services pointer, the text
// buffer address, the areas left to it), so everything here is writable.
#include "element_list.h"
#include "panel_variables.h"
#include "recorder_module.h"

extern "C" {
ImportTableRecord ImportTable = {{ImportPanelServicesId, nullptr}, {0, nullptr}};
extern ModuleLinkage<1> Linkage;
}

extern GaugeRecord LoggerGauge;

// Image and text flags as the host expects them for these elements.
const uint32_t BackgroundImageFlags = 0x83;
const uint32_t LampImageFlags = 0x83;
const uint32_t ReadoutImageFlags = 0x87;

static GaugeTextElement EventReadout = {
    {ElementText, -1, 12, 55, {}, &LoggerGauge, 0, nullptr, 0, ReadoutImageFlags, {}},
    {},
    nullptr,      // text buffer: the host's
    0,
    110, 20,      // width, height
    {},
    0x00FFFFFF,   // white text
    0x00000000,   // on black
    0x00000000,   // highlight
    {},
    "Glass Gauge",
    500,          // weight
    1,            // character set
    0, 17,
    {},
    EventReadoutText,
    {}};
static GaugeElement* ActiveLampChildren[] = {reinterpret_cast<GaugeElement*>(&EventReadout), nullptr};

static GaugeImageByValueElement ActiveLamp = {
    {ElementImageByValue, 4352, 0, 21, {}, &LoggerGauge, 0, ActiveLampChildren, 0, LampImageFlags, {}},
    {},
    3,
    {},
    2,            // bitmaps 4352 and 4353
    {},
    ActiveLampValue,
    0};
static GaugeElement* PanelBackgroundChildren[] = {reinterpret_cast<GaugeElement*>(&ActiveLamp), nullptr};

static GaugeElement PanelBackground = {
    {ElementStaticImage, 256, 0, 0, {}, &LoggerGauge, 0, PanelBackgroundChildren, 0, BackgroundImageFlags, {}},
    {}};
static GaugeElement* PanelBackgroundList = &PanelBackground;

// The readout's tooltip shows the last counted event's name.
static TooltipArgumentRecord TooltipArgument = {{}, LastEventTooltipText};

static const void* RoutineOf(int32_t(HOSTCALL* routine)(uint32_t, uint32_t)) {
    return reinterpret_cast<const void*>(routine);
}

// Three tooltip areas (over "RST", over the lamp, over the readout), then
// the two click areas, all inside one gauge-wide parent area.
static MouseArea LoggerMouseAreas[] = {
    {MouseParentBegin, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentBegin, 72, 10, 55, 43, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentText, 0, 0, 0, 0, -1, 0, 0, 0, "Reset", nullptr},
    {MouseParentEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentBegin, 5, 10, 61, 43, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentText, 0, 0, 0, 0, -1, 0, 0, 0, "Activate", nullptr},
    {MouseParentEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentBegin, 1, 55, 128, 24, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentText, 0, 0, 0, 0, -1, 0, 0, 1, "%1!s!", &TooltipArgument},
    {MouseParentEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseChild, 72, 20, 55, 33, 5, 0, MouseLeftSingle, 0, RoutineOf(ResetLog), nullptr},
    {MouseChild, 5, 20, 61, 33, 5, 0, MouseLeftSingle, 0, RoutineOf(ToggleLogging), nullptr},
    {MouseParentEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
};
static_assert(sizeof LoggerMouseAreas / sizeof LoggerMouseAreas[0] == 14, "LoggerMouseAreas");

GaugeRecord LoggerGauge = {
    GaugeHeaderVersion, LOGGER_GAUGE_NAME, &PanelBackgroundList, GAUGE_ELEMENT_LIST_ROUTINES(LoggerGauge),
    0, 120, {}, LoggerMouseAreas, LoggerGaugeCallback, 0, nullptr, {}};

ModuleLinkage<1> Linkage = {LinkageModuleId, LoggerModuleInit, LoggerModuleDeinit, 0, 0,
                            LinkageVersion, {&LoggerGauge, nullptr}};
