// How many ids a scan asks for. Kept small while little traffic is about;
// grown only when a scan came back full without finding a target, since
// then the wanted aircraft may be among those left out.
#include "traffic_monitor.h"

void AdaptObjectLimit(uint32_t returned, bool targetFound) {
    if (!targetFound && returned == ObjectLimit) {
        if (ObjectLimit < MaximumObjectLimit) ObjectLimit *= 2;
    } else if (returned < ObjectLimit / 2 && ObjectLimit > MinimumObjectLimit) {
        ObjectLimit /= 2;
    }
}
