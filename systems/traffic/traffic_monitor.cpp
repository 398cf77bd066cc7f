// The gauge "TrafficInfo": its callback starts the traffic monitor on the
// first update pass and runs it on every later one. The monitor has no
// shut-down step: the service belongs to the host and is never released.
#include "traffic_monitor.h"

void HOSTCALL TrafficGaugeCallback(GaugeRecord* gauge, int32_t message, uint32_t) {
    if (message != ServicePreUpdate && message != ServicePostUpdate) return;
    if (TrafficMonitorState == Disabled) return;
    if (TrafficMonitorState == NotStarted && !StartTrafficMonitor(gauge)) {
        TrafficMonitorState = Disabled;
        return;
    }
    RunTrafficPass();
}
