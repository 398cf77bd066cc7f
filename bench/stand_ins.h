// Stand-ins for everything the modules call on their hot paths: panel
// services that are array look-ups, a SimConnect and a DirectSound that only
// answer 0, and a traffic service over a fixed table of objects. The
// recording fakes of the tests would dominate any timing, so none of them is
// on a measured path.
#pragma once

#include <windows.h>
#include <dsound.h>

#include <string>

#include "gauge_interface.h"
#include "panel_services.h"
#include "simconnect_api.h"
#include "traffic_info.h"

namespace bench {

// ---- panel services ---------------------------------------------------------
// The table the bench stores into each module's ImportTable, and into its
// own (so that the minimum calls go through the same table the same way).
void** ServiceTable();
// Named variables: created by the bench, found by name, read and written by
// id. Returns the id.
NamedVarId DefineVar(const std::string& name, double value = 0);
void SetVar(NamedVarId id, double value);
double Var(NamedVarId id);
void SetTokenValue(uint32_t token, double value);
// The hook the recorder installed, or null.
KeyEventHandler InstalledKeyHook();
// ReadTokenVar calls so far.
long TokenReads();

// ---- SimConnect ---------------------------------------------------------------
// Rewrites a loaded systems module's SimConnect imports to the stand-ins.
bool PatchSimConnect(HMODULE module);
// The dispatch routine the module handed to CallDispatch, or null.
SimConnectDispatchProc DispatchRoutine();
extern HRESULT(WINAPI* volatile SetDataRoutine)(HANDLE, DWORD, DWORD, DWORD, DWORD, DWORD, void*);

// ---- DirectSound ---------------------------------------------------------------
// Rewrites the module's import of DSOUND.dll ordinal 1 (DirectSoundCreate).
bool PatchDirectSound(HMODULE module);
// The stand-in's DirectSoundCreate, for the minimum calls.
HRESULT WINAPI StandInDirectSoundCreate(LPCGUID, IDirectSound** device, IUnknown*);
// Status word every buffer's GetStatus reports.
void SetBufferStatus(DWORD status);
// Buffers alive now.
int LiveBuffers();

// ---- traffic service -------------------------------------------------------------
struct StandInObject {
    double values[8];  // by StandInSimVar; 0 and 7 unused
};
const uint32_t StandInObjectCount = 128;
// Objects 1..StandInObjectCount; index 0 unused.
StandInObject* TrafficObjects();
TrafficServiceObject* TrafficServiceStandIn();
TrafficInfoInterface* TrafficInfoStandIn();
enum StandInSimVar : uint32_t {
    SimVarLatitude = 1,
    SimVarLongitude,
    SimVarAltitude,
    SimVarEngine,
    SimVarUser,
    SimVarMagVar,
};

}  // namespace bench
