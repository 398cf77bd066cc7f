// The gauge "Main": starts the whole module on its first update pass, runs
// the bridge push and the sound pass on every later one, and shuts the module
// down when the gauge is destroyed. ModuleState makes the start-up happen at
// most once per load of the module.
#include "bridge/sim_bridge.h"
#include "panel_services.h"
#include "sound/sound_player.h"
#include "systems_module.h"
#include "truncation.h"

HANDLE SimConnectHandle;
UnitsId EnumUnitsId;

static int32_t ModuleState = NotStarted;

// One row of the aircraft configuration check: a host token and the range
// of whole numbers it must read.
struct AircraftCheckRow {
    int32_t tokenNumber;  // 0 ends the table
    int32_t minimum;      // inclusive
    int32_t maximum;      // inclusive
};
static_assert(sizeof(AircraftCheckRow) == 12, "AircraftCheckRow");

// The engines and fuel tank capacities the module's tables are made for.
static const AircraftCheckRow AircraftCheckTable[] = {
    {267, 2, 2},     {93, 1, 1},      {292, 198, 202}, {298, 198, 202}, {294, 191, 200},
    {300, 191, 200}, {296, 409, 411}, {302, 409, 411}, {290, 0, 0},     {384, 0, 0},
    {0, 0, 0},
};

static TokenVar AircraftCheckVar;

// Truncation toward zero; a value that is not a number or does not fit in 32
// bits becomes the most negative 32-bit integer, which fails every row.
static int32_t TruncateTokenValue(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(TruncateTowardZero(value));
}

static int CheckAircraftConfiguration() {
    for (const AircraftCheckRow* row = AircraftCheckTable; row->tokenNumber != 0; ++row) {
        AircraftCheckVar.tokenNumber = static_cast<uint32_t>(row->tokenNumber);
        ReadTokenVar(&AircraftCheckVar);
        int32_t n = TruncateTokenValue(AircraftCheckVar.currentValue);
        if (n < row->minimum || n > row->maximum) return 0;
    }
    return 1;
}

static void RunModulePass() {
    PushMaskedRows(MaskedBridgeTable);
    UpdateSoundSlots();
}

// Kept out of the gauge callback, which then stays small for every later pass.
static __attribute__((noinline)) void StartUpModule() {
    // Disabled from the first step: a failed start-up is never tried again.
    ModuleState = Disabled;
    if (!CheckAircraftConfiguration()) return;
    if (SimConnect_Open(&SimConnectHandle, "Varnek_Q7T2", nullptr, 0, nullptr, 0) < 0) return;
    EnumUnitsId = GetUnitsId(SOUND_VARIABLE_UNITS);
    if (!SoundDevice) OpenSoundDevice();
    LoadAllSoundSlots();
    if (!SoundDevice) {
        // Without a device neither the sounds nor the bridge ever run.
        if (SimConnectHandle) {
            SimConnect_Close(SimConnectHandle);
            SimConnectHandle = nullptr;
        }
        return;
    }
    DefineMaskedRows(MaskedBridgeTable);
    if (SimConnect_SubscribeToSystemEvent(SimConnectHandle, 0, "frame") >= 0) {
        DefineFrameRows(FrameBridgeTable);
        // The only dispatch call: SimConnect calls the handler for every
        // record that arrives from now on.
        SimConnect_CallDispatch(SimConnectHandle, OnSimConnectDispatch, nullptr);
    }
    ModuleState = Running;
    RunModulePass();
}

// Fuel selector events sent, each with value 1, when "Main" is destroyed.
static const uint32_t ShutDownKeyEvents[] = {
    0x101AA,  // KEY_FUEL_SELECTOR_SET
    0x103DB,  // KEY_FUEL_SELECTOR_2_SET
    0x10408,  // KEY_FUEL_SELECTOR_3_SET
    0x10410,  // KEY_FUEL_SELECTOR_4_SET
};

static __attribute__((noinline)) void ShutDownModule() {
    for (uint32_t event : ShutDownKeyEvents) SendKeyEvent(event, 1);
    ReleaseSoundPlayer();
    if (SimConnectHandle) {
        SimConnect_Close(SimConnectHandle);
        SimConnectHandle = nullptr;
    }
    ModuleState = Disabled;
}

void HOSTCALL MainGaugeCallback(GaugeRecord*, int32_t message, uint32_t) {
    switch (message) {
    case ServicePreUpdate:
    case ServicePostUpdate:
        if (ModuleState == Running)
            RunModulePass();
        else if (ModuleState == NotStarted)
            StartUpModule();
        break;
    case ServiceDestroy:
        ShutDownModule();
        break;
    default:
        break;
    }
}
