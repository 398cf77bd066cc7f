// The SimConnect client calls this module makes. SimConnect.dll exports them
// under their undecorated names with the stdcall convention; the import
// library is made from SimConnect.def.
#pragma once

#include <windows.h>

#include <stdint.h>

// Every record SimConnect hands to a dispatch handler begins with these.
struct SimConnectRecvHeader {
    DWORD size;     // bytes in the whole record
    DWORD version;  // protocol version of the record
    DWORD id;       // what kind of record it is
};
static_assert(sizeof(SimConnectRecvHeader) == 12, "SimConnectRecvHeader");
static_assert(offsetof(SimConnectRecvHeader, id) == 8, "SimConnectRecvHeader.id");

const DWORD SimConnectRecvIdEventFrame = 7;  // sent every frame once "frame" is subscribed
const DWORD SimConnectDataTypeFloat64 = 4;
const DWORD SimConnectUnusedDatum = 0xFFFFFFFF;
const DWORD SimConnectUserObject = 0;

typedef void(CALLBACK* SimConnectDispatchProc)(SimConnectRecvHeader* record, DWORD size, void* context);

extern "C" {
HRESULT WINAPI SimConnect_Open(HANDLE* handle, LPCSTR clientName, HWND window, DWORD userEventWin32,
                               HANDLE eventHandle, DWORD configIndex);
HRESULT WINAPI SimConnect_Close(HANDLE handle);
HRESULT WINAPI SimConnect_SubscribeToSystemEvent(HANDLE handle, DWORD clientEventId, const char* systemEventName);
HRESULT WINAPI SimConnect_CallDispatch(HANDLE handle, SimConnectDispatchProc dispatch, void* context);
HRESULT WINAPI SimConnect_AddToDataDefinition(HANDLE handle, DWORD definitionId, const char* datumName,
                                              const char* unitsName, DWORD datumType, float epsilon,
                                              DWORD datumId);
HRESULT WINAPI SimConnect_SetDataOnSimObject(HANDLE handle, DWORD definitionId, DWORD objectId, DWORD flags,
                                             DWORD arrayCount, DWORD unitSize, void* data);
}
