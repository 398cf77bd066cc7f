// Paths of the systems module: the "Main" pass (bridge mask, then the sound
// slots), the frame push through SimConnect's dispatch, and the traffic
// scan.
#include <windows.h>
#include <dsound.h>

#include <cmath>
#include <cstdio>

#include "aircraft.h"
#include "module_paths.h"
#include "panel_variables.h"
#include "panel_services.h"
#include "stand_ins.h"

namespace bench {

namespace {

// X-macros: ROW_NAME turns each row into its name and a comma, and ROW_BIT turns it into "| (bit)"
// so the list becomes an OR chain.
#define ROW_NAME(name, units, bit, definition) name,
#define ROW_BIT(name, units, bit, definition) | (bit)
const char* const MaskedRowNames[] = {MASKED_BRIDGE_ROWS(ROW_NAME)};
const char* const FrameRowNames[] = {FRAME_BRIDGE_ROWS(ROW_NAME)};
// These counts fix the sizes of MaskedVars and FrameVars and the row counts the minimums use.
static_assert(sizeof MaskedRowNames / sizeof MaskedRowNames[0] == 22, "22 masked rows");
static_assert(sizeof FrameRowNames / sizeof FrameRowNames[0] == 4, "4 frame rows");
// 0u OR-ed with every masked row's bit, held as a double because the mask travels through a named
// variable.
const double AllMaskBits = static_cast<double>(0u MASKED_BRIDGE_ROWS(ROW_BIT));
#undef ROW_BIT
#undef ROW_NAME
const DWORD LoopingStatus = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;

GaugeRecord* MainGauge;
GaugeRecord* TrafficGauge;
NamedVarId MaskVar;
NamedVarId SoundVars[16];
NamedVarId MaskedVars[22];
NamedVarId FrameVars[4];
NamedVarId UpdateVar, StateVar, CountVar, DirVar, DistVar, AltVar;
UnitsId Units = 4;  // what the stand-in answers for "ENUM", "MASK" and the other four-letter names
IDirectSoundBuffer* MinimumBuffers[16];
// Volatile so the minimums' reads cannot be discarded as unused.
volatile double Sink;

}  // namespace

// Every variable is defined before the module loads, so its lookups find them. Masked rows hold 0
// to 21 and frame rows 0 to 3, and the traffic update variable starts at 1.
void PrepareSystemsHost() {
    MaskVar = DefineVar(UPDATE_MASK_VARIABLE);
    for (int i = 0; i < 16; ++i) SoundVars[i] = DefineVar(SoundSlotFiles[i].variable);
    for (int i = 0; i < 22; ++i) MaskedVars[i] = DefineVar(MaskedRowNames[i], i);
    for (int i = 0; i < 4; ++i) FrameVars[i] = DefineVar(FrameRowNames[i], i);
    UpdateVar = DefineVar(TRAFFIC_UPDATE_VARIABLE, 1);
    StateVar = DefineVar(TRAFFIC_STATE_VARIABLE);
    // The outputs in the order the list gives them: count, direction,
    // distance, altitude.
#define OUTPUT_NAME(name, units) name,
    const char* const outputs[] = {TRAFFIC_OUTPUTS(OUTPUT_NAME)};
#undef OUTPUT_NAME
    // Taken by position, so the output list must keep the order count, direction, distance,
    // altitude.
    CountVar = DefineVar(outputs[0]);
    DirVar = DefineVar(outputs[1]);
    DistVar = DefineVar(outputs[2]);
    AltVar = DefineVar(outputs[3]);
    // The Varnek Q7T2's engines and tank capacities.
    for (const AircraftToken& token : MatchingAircraft) SetTokenValue(token.token, token.value);
}

namespace {

void SetSoundVars(double value) {
    for (NamedVarId id : SoundVars) SetVar(id, value);
}

// ---- "Main" passes ----------------------------------------------------------------
void ModuleMainPasses(int calls) {
    for (int i = 0; i < calls; ++i) SendGaugeMessage(MainGauge, ServicePreUpdate);
}
// The mask is set again before every pass; the plain masked pass writes 0 to it after reading.
void ModuleMaskedPasses(int calls, double mask) {
    for (int i = 0; i < calls; ++i) {
        SetVar(MaskVar, mask);
        SendGaugeMessage(MainGauge, ServicePreUpdate);
    }
}

void MinimumSoundReads() {
    for (NamedVarId id : SoundVars) Sink = GetNamedVarValue(id, Units);
}

// Idle state: mask 0, every sound variable 0 and status 0 on every buffer, then one module pass so
// the module is idle before timing.
void SetUpIdle() {
    SetVar(MaskVar, 0);
    SetSoundVars(0);
    SetBufferStatus(0);
    SendGaugeMessage(MainGauge, ServicePreUpdate);
}
// Each minimum is a plain callback that the batch calls through a pointer,
// as the host calls the module's: entering the module is part of the cost
// the host cannot avoid.
typedef void(HOSTCALL* PassCallback)(GaugeRecord*, int32_t, uint32_t);

// The callback is read through a volatile pointer each time, so every call stays indirect.
void RunPlainPasses(PassCallback volatile* callback, int calls) {
    for (int i = 0; i < calls; ++i) (*callback)(nullptr, ServicePreUpdate, 0);
}

// 1 mask read plus 16 sound reads makes the 17 reads of the case's label.
void HOSTCALL PlainIdlePass(GaugeRecord*, int32_t, uint32_t) {
    Sink = GetNamedVarValue(MaskVar, Units);
    MinimumSoundReads();
}
PassCallback volatile PlainIdle = PlainIdlePass;
void MinimumIdle(int calls) { RunPlainPasses(&PlainIdle, calls); }

// Looping state: sound variables at 2 and buffers reporting playing and looping. The minimum's 16
// buffers are made only for slots still null, so repeated set-ups reuse them. The device is
// released while the buffers keep their own references.
void SetUpLooping() {
    SetVar(MaskVar, 0);
    SetSoundVars(2);
    SetBufferStatus(LoopingStatus);
    SendGaugeMessage(MainGauge, ServicePreUpdate);  // every slot starts looping here
    IDirectSound* device = nullptr;
    StandInDirectSoundCreate(nullptr, &device, nullptr);
    // 22050 Hz mono 16-bit: 22050 × 2 = 44100 bytes a second, with 2-byte blocks.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC description = {sizeof description, DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC, 0, 0, &format, {}};
    for (IDirectSoundBuffer*& buffer : MinimumBuffers)
        if (!buffer) device->CreateSoundBuffer(&description, &buffer, nullptr);
    device->Release();
}
void HOSTCALL PlainLoopingPass(GaugeRecord*, int32_t, uint32_t) {
    Sink = GetNamedVarValue(MaskVar, Units);
    for (int slot = 0; slot < 16; ++slot) {
        Sink = GetNamedVarValue(SoundVars[slot], Units);
        DWORD status = 0;
        // Sink is touched only for a slot that is not playing; the looping status keeps it from
        // happening.
        if (MinimumBuffers[slot]->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING) == 0) Sink = 0;
    }
}
PassCallback volatile PlainLooping = PlainLoopingPass;
void MinimumLooping(int calls) { RunPlainPasses(&PlainLooping, calls); }

// Back to idle after the looping path: one pass stops every slot.
void SetUpMasked() { SetUpIdle(); }
void ModuleAllRows(int calls) { ModuleMaskedPasses(calls, AllMaskBits); }
// Set by MinimumMasked before each batch.
int PlainMaskedRows;  // rows the plain masked pass pushes
// Reads and clears the mask, pushes each row as definition row+1, then does the idle sound reads.
// With 22 rows that is 2 + 22 + 16 reads and writes plus 22 SetData calls.
void HOSTCALL PlainMaskedPass(GaugeRecord*, int32_t, uint32_t) {
    Sink = GetNamedVarValue(MaskVar, Units);
    SetNamedVarValue(MaskVar, 0.0, Units);
    for (int row = 0; row < PlainMaskedRows; ++row) {
        double value = GetNamedVarValue(MaskedVars[row], Units);
        SetDataRoutine(reinterpret_cast<HANDLE>(1), row + 1, 0, 0, 0, sizeof value, &value);
    }
    MinimumSoundReads();
}
PassCallback volatile PlainMasked = PlainMaskedPass;
void MinimumMasked(int calls, int rows, double mask) {
    PlainMaskedRows = rows;
    for (int i = 0; i < calls; ++i) {
        SetVar(MaskVar, mask);
        PlainMasked(nullptr, ServicePreUpdate, 0);
    }
}
// All 22 rows under the full mask, matching ModuleAllRows.
void MinimumAllRows(int calls) { MinimumMasked(calls, 22, AllMaskBits); }
void ModuleOneRow(int calls) { ModuleMaskedPasses(calls, 1); }
// Mask 1 with a single row pushed, matching ModuleOneRow.
void MinimumOneRow(int calls) { MinimumMasked(calls, 1, 1); }

// ---- frame push ------------------------------------------------------------------------
SimConnectRecvHeader FrameRecord = {12, 4, SimConnectRecvIdEventFrame};

// Calls the dispatch routine the module registered at start-up; StartSystemsModule has already
// checked that it is not null.
void ModuleFrame(int calls) {
    SimConnectDispatchProc dispatch = DispatchRoutine();
    for (int i = 0; i < calls; ++i) dispatch(&FrameRecord, sizeof FrameRecord, nullptr);
}
// Pushes the 4 frame rows as definitions 23 to 26, after the 22 masked ones, and skips values
// below -999999.
void CALLBACK PlainFrameDispatch(SimConnectRecvHeader*, DWORD, void*) {
    for (int row = 0; row < 4; ++row) {
        double value = GetNamedVarValue(FrameVars[row], Units);
        if (value < -999999.0) continue;
        SetDataRoutine(reinterpret_cast<HANDLE>(1), row + 23, 0, 0, 0, sizeof value, &value);
    }
}
SimConnectDispatchProc volatile PlainDispatch = PlainFrameDispatch;
void MinimumFrame(int calls) {
    for (int i = 0; i < calls; ++i) PlainDispatch(&FrameRecord, sizeof FrameRecord, nullptr);
}

// ---- traffic scan ----------------------------------------------------------------------------
const double ScanPeriod = 128;

// Objects lie along a line: id 1 at 47.001, 8.0013 and altitude 1001, id 128 at 47.128, 8.1664 and
// altitude 1128. Engines run only when withTarget is set, and only then is object 128 the user.
void LayOutTraffic(bool withTarget) {
    StandInObject* objects = TrafficObjects();
    for (uint32_t id = 1; id <= StandInObjectCount; ++id) {
        double* v = objects[id].values;
        v[SimVarLatitude] = 47.0 + id * 0.001;
        v[SimVarLongitude] = 8.0 + id * 0.0013;
        v[SimVarAltitude] = 1000 + id;
        v[SimVarMagVar] = 2.5;
        v[SimVarEngine] = withTarget ? 1 : 0;
        v[SimVarUser] = withTarget && id == StandInObjectCount ? 1 : 0;
    }
}

void SetUpTraffic() {
    // Scans that find nothing double the module's object limit up to 128.
    LayOutTraffic(false);
    // Six scans, each with the update variable set to the period so the scan is due.
    for (int i = 0; i < 6; ++i) {
        SetVar(UpdateVar, ScanPeriod);
        SendGaugeMessage(TrafficGauge, ServicePreUpdate);
    }
    // Then 127 aircraft with running engines and the user's last: every
    // object is read before the user's turns up.
    LayOutTraffic(true);
}

// The period is written before each pass because the pass sets the update variable back, as the
// plain pass does with 1.
void ModuleTraffic(int calls) {
    for (int i = 0; i < calls; ++i) {
        SetVar(UpdateVar, ScanPeriod);
        SendGaugeMessage(TrafficGauge, ServicePreUpdate);
    }
}

struct Fix {
    double latitude, longitude, altitude, magneticVariation;
};

// Always asks in units id 4 and returns 0 if the call leaves the value unwritten.
double ReadValue(TrafficInfoInterface* info, uint32_t object, uint32_t simVar, int32_t index) {
    double value = 0;
    info->slots->getObjectValue(info, object, simVar, 4, &value, index);
    return value;
}

void ReadFixOf(TrafficInfoInterface* info, uint32_t object, Fix* fix) {
    fix->latitude = ReadValue(info, object, SimVarLatitude, 0);
    fix->longitude = ReadValue(info, object, SimVarLongitude, 0);
    fix->altitude = ReadValue(info, object, SimVarAltitude, 0);
    fix->magneticVariation = ReadValue(info, object, SimVarMagVar, 0);
}

// The great-circle distance and the bearing, as plain as they can be written.
void RangeAndBearing(const Fix& from, const Fix& to, double* bearing, double* distance) {
    // Degrees to radians; dividing by it turns radians back into degrees.
    const double radians = 3.14159265358979323846 / 180;
    double fromLatitude = from.latitude * radians, toLatitude = to.latitude * radians;
    double deltaLatitude = toLatitude - fromLatitude;
    double deltaLongitude = (to.longitude - from.longitude) * radians;
    double halfLatitude = std::sin(deltaLatitude / 2), halfLongitude = std::sin(deltaLongitude / 2);
    // The haversine term for the two points; the distance is a fixed scale times asin of its root.
    double a = halfLatitude * halfLatitude + std::cos(fromLatitude) * std::cos(toLatitude) * halfLongitude * halfLongitude;
    *distance = 6875.493541569878 * std::asin(std::sqrt(a));
    // Latitude difference in arc minutes over the distance, clamped to [-1, 1] because rounding
    // can push it just past asin's range.
    double northSouth = deltaLatitude / radians * 60 / *distance;
    if (northSouth > 1) northSouth = 1;
    if (northSouth < -1) northSouth = -1;
    double above = std::asin(northSouth) / radians;
    // Eastward targets give 90 minus the angle and westward give the angle plus 270. Due north
    // (angle 90) gives 0, due east (angle 0) gives 90.
    double result = deltaLongitude >= 0 ? 90 - above : above + 270;
    result -= (from.magneticVariation + to.magneticVariation) / 2;
    if (result > 360) result -= 360;
    else if (result < 0) result += 360;
    *bearing = result;
}

uint32_t MinimumIds[StandInObjectCount];

bool PlainArithmetic;  // whether the plain scan computes range and bearing
// Does nothing unless the update variable has reached the period. Each kept object's fix
// overwrites user or target, so the target ends as the last kept non-user object: object 127 under
// LayOutTraffic(true).
void HOSTCALL PlainTrafficPass(GaugeRecord*, int32_t, uint32_t) {
    TrafficInfoInterface* info = TrafficInfoStandIn();
    bool arithmetic = PlainArithmetic;
    if (ScanPeriod > GetNamedVarValue(UpdateVar, Units)) return;
    uint32_t returned = info->slots->findObjectsInRadius(info, 37040.0, StandInObjectCount, MinimumIds);
    Fix user = {}, target = {};
    for (uint32_t i = 0; i < returned; ++i) {
        uint32_t object = MinimumIds[i];
        double isUser = ReadValue(info, object, SimVarUser, 0);
        // With the flag 0, non-user objects whose engine value reads 0 are skipped; the flag is
        // queried again for every object, as in the module's path.
        if (!info->slots->queryTrafficFlag(info) && isUser == 0 && ReadValue(info, object, SimVarEngine, 1) == 0)
            continue;
        ReadFixOf(info, object, isUser != 0 ? &user : &target);
    }
    double bearing = 0, distance = 0;
    if (arithmetic) RangeAndBearing(user, target, &bearing, &distance);
    SetNamedVarValue(DirVar, bearing, Units);
    SetNamedVarValue(DistVar, distance, Units);
    SetNamedVarValue(AltVar, target.altitude, Units);
    double state = info->slots->queryTrafficFlag(info) ? 2 : 1;
    // The count output is always 8 here.
    SetNamedVarValue(CountVar, 8, Units);
    SetNamedVarValue(StateVar, state, Units);
    // Puts the update variable back to 1, so the next pass skips until the caller writes the
    // period again.
    SetNamedVarValue(UpdateVar, 1, Units);
}
PassCallback volatile PlainTraffic = PlainTrafficPass;
// The update variable is set to the period before each call, since each pass resets it.
void MinimumTraffic(int calls, bool arithmetic) {
    PlainArithmetic = arithmetic;
    for (int i = 0; i < calls; ++i) {
        SetVar(UpdateVar, ScanPeriod);
        PlainTraffic(nullptr, ServicePreUpdate, 0);
    }
}
void MinimumTrafficCalls(int calls) { MinimumTraffic(calls, false); }
void MinimumTrafficArithmetic(int calls) { MinimumTraffic(calls, true); }

}  // namespace

GaugeRecord* SystemsMainGauge() { return MainGauge; }

// Host variables are defined before the module loads so that its lookups succeed. Both gauges get
// null parameters, and one "Main" pass must lead the module to CallDispatch; a null dispatch
// routine afterwards means the start failed.
bool StartSystemsModule(LoadedModule* module) {
    PrepareSystemsHost();
    if (!LoadGaugeModule("Varnek_Q7T2.dll", true, module)) return false;
    MainGauge = GaugeNamed(*module, "Main");
    TrafficGauge = GaugeNamed(*module, "TrafficInfo");
    MainGauge->parameters = nullptr;
    TrafficGauge->parameters = nullptr;
    SendGaugeMessage(MainGauge, ServicePreUpdate);
    if (!DispatchRoutine()) {
        std::fputs("bench: the systems module did not start\n", stderr);
        return false;
    }
    return true;
}

// Each case pairs a module routine with its plain minimum under a shared set-up. The two traffic
// cases share set-up and module routine and differ only in whether the minimum does the range and
// bearing arithmetic.
std::vector<PathCase> SystemsPaths() {
    return {
        {"sound pass, 16 slots idle, mask 0 (17 reads)", "17 reads", SetUpIdle, nullptr, nullptr, nullptr,
         ModuleMainPasses, MinimumIdle, 2000, true},
        {"sound pass, 16 looping (+16 GetStatus)", "17 reads, 16 GetStatus", SetUpLooping, nullptr, nullptr,
         nullptr, ModuleMainPasses, MinimumLooping, 2000, true},
        {"masked push, all 22 rows (+ idle sound pass)", "2+22+16 reads and writes, 22 SetData", SetUpMasked,
         nullptr, nullptr, nullptr, ModuleAllRows, MinimumAllRows, 1000, true},
        {"masked push, 1 row (+ idle sound pass)", "2+1+16 reads and writes, 1 SetData", SetUpMasked, nullptr,
         nullptr, nullptr, ModuleOneRow, MinimumOneRow, 2000, true},
        {"frame push, 4 rows", "4 reads, 4 SetData", nullptr, nullptr, nullptr, nullptr, ModuleFrame,
         MinimumFrame, 4000, true},
        {"traffic scan of 128 objects", "the calls", SetUpTraffic, nullptr, nullptr, nullptr, ModuleTraffic,
         MinimumTrafficCalls, 100, true},
        {"traffic scan of 128 objects", "the calls + great-circle arithmetic", SetUpTraffic, nullptr, nullptr,
         nullptr, ModuleTraffic, MinimumTrafficArithmetic, 100, true},
    };
}

}  // namespace bench
