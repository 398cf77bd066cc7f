// The records through which the host finds this module and its two gauges.
// The host writes into some fields (the services pointer, parameter strings,
// the areas left to it), so everything here is writable static data.
#include "element_list.h"
#include "panel_variables.h"
#include "systems_module.h"

static void HOSTCALL SystemsModuleInit() {}
static void HOSTCALL SystemsModuleDeinit() {}

extern "C" {
ImportTableRecord ImportTable = {{ImportPanelServicesId, nullptr}, {0, nullptr}};
extern ModuleLinkage<2> Linkage;
}

extern GaugeRecord MainGauge;
extern GaugeRecord TrafficInfoGauge;

// Both gauges draw one blank image and answer no mouse action.
static GaugeElement MainElement = {
    {ElementStaticImage, 4096, 0, 0, {}, &MainGauge, 0, nullptr, 0, 1, {}}, {}};
static GaugeElement* MainElementList = &MainElement;
static MouseArea MainMouseAreas[] = {
    {MouseParentBegin, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
};

static GaugeElement TrafficInfoElement = {
    {ElementStaticImage, 4352, 0, 0, {}, &TrafficInfoGauge, 0, nullptr, 0, 1, {}}, {}};
static GaugeElement* TrafficInfoElementList = &TrafficInfoElement;
static MouseArea TrafficInfoMouseAreas[] = {
    {MouseParentBegin, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseParentEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
    {MouseEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr},
};

GaugeRecord MainGauge = {
    GaugeHeaderVersion, MAIN_GAUGE_NAME, &MainElementList, GAUGE_ELEMENT_LIST_ROUTINES(MainGauge),
    0, 19, {}, MainMouseAreas, MainGaugeCallback, 0, nullptr, {}};

GaugeRecord TrafficInfoGauge = {
    GaugeHeaderVersion, TRAFFIC_GAUGE_NAME, &TrafficInfoElementList,
    GAUGE_ELEMENT_LIST_ROUTINES(TrafficInfoGauge),
    0, 19, {}, TrafficInfoMouseAreas, TrafficGaugeCallback, 0, nullptr, {}};

ModuleLinkage<2> Linkage = {LinkageModuleId, SystemsModuleInit, SystemsModuleDeinit, 0, 0,
                            LinkageVersion, {&MainGauge, &TrafficInfoGauge, nullptr}};
