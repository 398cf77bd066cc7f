// The seven element-list routines of a gauge record. The host calls them
// without naming the gauge, so each gauge gets its own set, bound at compile
// time to its record; each hands the gauge's top element, read through the
// record's element-list variable at every call, to the host.
#pragma once

#include "panel_services.h"

template <GaugeRecord* Gauge>
inline GaugeElement* TopElementOf() {
    GaugeElement** volatile* variable = &Gauge->elementList;
    return **variable;
}

template <GaugeRecord* Gauge> void HOSTCALL GaugeQuery() { ElementListQuery(TopElementOf<Gauge>()); }
template <GaugeRecord* Gauge> void HOSTCALL GaugeInstall(uint32_t value) { ElementListInstall(TopElementOf<Gauge>(), value); }
template <GaugeRecord* Gauge> void HOSTCALL GaugeInitialize() { ElementListInitialize(TopElementOf<Gauge>()); }
template <GaugeRecord* Gauge> void HOSTCALL GaugeUpdate() { ElementListUpdate(TopElementOf<Gauge>()); }
template <GaugeRecord* Gauge> void HOSTCALL GaugeGenerate(uint32_t value) { ElementListGenerate(TopElementOf<Gauge>(), value); }
template <GaugeRecord* Gauge> void HOSTCALL GaugeDraw() { ElementListDraw(TopElementOf<Gauge>()); }
template <GaugeRecord* Gauge> void HOSTCALL GaugeKill() { ElementListKill(TopElementOf<Gauge>()); }

// The seven routine fields of a GaugeRecord initialiser, in record order.
#define GAUGE_ELEMENT_LIST_ROUTINES(record)                                        \
    &GaugeQuery<&record>, &GaugeInstall<&record>, &GaugeInitialize<&record>,       \
        &GaugeUpdate<&record>, &GaugeGenerate<&record>, &GaugeDraw<&record>,       \
        &GaugeKill<&record>
