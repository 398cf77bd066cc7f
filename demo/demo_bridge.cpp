// The sim-variable bridge as a panel script uses it: a fuel quantity pushed
// on request through the update mask, a wastegate position on every frame.
#include <cstdio>

#include "aircraft.h"
#include "demo_names.h"
#include "demo_scenarios.h"
#include "fake_simconnect_access.h"
#include "headless_host.h"

// Lists only the SetDataOnSimObject calls recorded from index first on, and names each datum from
// the module's data definitions.
static void ShowPushesSince(size_t first) {
    std::vector<FakeSimConnectCall> calls = fakes::SimConnectCalls();
    for (size_t i = first; i < calls.size(); ++i)
        if (std::string(calls[i].function) == "SimConnect_SetDataOnSimObject")
            std::printf("  SimConnect_SetDataOnSimObject: %s, object %lu, %lu bytes, value %g\n",
                        DefinitionName(calls[i].definitionId).c_str(),
                        static_cast<unsigned long>(calls[i].objectId),
                        static_cast<unsigned long>(calls[i].unitSize), calls[i].value);
}

bool DemoBridge(const std::string& moduleFolder) {
    using namespace headless;
    using namespace fakes;
    ResetHost();
    Module module;
    if (!LoadDemoModule(moduleFolder, "Varnek_Q7T2.dll", SystemsModuleEntries, &module)) return false;
    SetMatchingAircraft();
    GaugeRecord* main = CreateGauge(module, "Main");
    std::printf("before the first update:\n");
    // A mask of 0 before the first update leaves start-up with no masked value to push.
    ScriptWrites("CLIENT UPDATE MASK", 0);
    ScriptWrites("RECIP ENG WASTEGATE POSITION:1", 0.4);
    SendServiceMessage(main, ServicePreUpdate);
    std::printf("start-up: %u data definitions\n",
                static_cast<unsigned>(SimConnectCalls("SimConnect_AddToDataDefinition").size()));

    std::printf("the value first, then its bit (0x8, the left aux tank) in the mask; next update:\n");
    // The value is written before its bit is set, so when the next update sees the mask, 120 is
    // already in place to push.
    ScriptWrites("FUEL TANK LEFT AUX QUANTITY", 120);
    ScriptWrites("CLIENT UPDATE MASK", 8);
    size_t mark = SimConnectCalls().size();
    SendServiceMessage(main, ServicePostUpdate);
    ShowPushesSince(mark);
    std::printf("  \"CLIENT UPDATE MASK\" now %g\n", NamedVar("CLIENT UPDATE MASK"));

    std::printf("two frames with \"RECIP ENG WASTEGATE POSITION:1\" = 0.4\n");
    mark = SimConnectCalls().size();
    // The wastegate value 0.4 has been in place since before start-up, so each delivered frame is
    // expected to show a push of it.
    bool delivered = DeliverSimConnectRecord(7) && DeliverSimConnectRecord(7);
    ShowPushesSince(mark);
    std::printf("a value below -999999 stops the pushes; one more frame\n");
    // -1000000 lies below -999999, the limit that the printed note gives for stopping the pushes.
    ScriptWrites("RECIP ENG WASTEGATE POSITION:1", -1000000);
    mark = SimConnectCalls().size();
    delivered = delivered && DeliverSimConnectRecord(7);
    ShowPushesSince(mark);
    // The difference counts every SimConnect call recorded during that frame, not only
    // SetDataOnSimObject.
    std::printf("  %u pushes in that frame\n", static_cast<unsigned>(SimConnectCalls().size() - mark));

    SendServiceMessage(main, ServiceDestroy);
    UnloadModule(&module);
    // Only whether every record was delivered decides the result; the printed pushes are there for
    // the reader.
    return delivered;
}
