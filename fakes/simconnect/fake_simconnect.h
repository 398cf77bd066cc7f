// Control side of the recording SimConnect.dll used by tests and the demo.
// The fake records every call with its arguments, answers each with a result
// the test chose (S_OK by default), keeps the dispatch handler and delivers
// records to it on request.
#pragma once

#include <windows.h>

#include <stdint.h>

struct FakeSimConnectCall {
    char function[48];   // "SimConnect_Open", ...
    HANDLE handle;       // connection handle passed (Open: the one handed out)
    char text[128];      // client name, system event name or datum name
    char units[64];      // units name of a data definition
    DWORD definitionId;  // data definition, or client event id of a subscription
    DWORD datumType;     // AddToDataDefinition
    float epsilon;       // AddToDataDefinition
    DWORD datumId;       // AddToDataDefinition
    DWORD objectId;      // SetDataOnSimObject
    DWORD flags;         // SetDataOnSimObject
    DWORD arrayCount;    // SetDataOnSimObject
    DWORD unitSize;      // SetDataOnSimObject
    uint64_t valueBits;  // SetDataOnSimObject: the 8 bytes pushed
    double value;        // the same, as a double
    const void* pointer; // Open: window; CallDispatch: the handler
    const void* context; // CallDispatch: the context
    DWORD configIndex;   // Open
    HRESULT result;      // what the fake answered
    uint32_t sequence;   // place among all calls the test program recorded; 0 outside one
};

const DWORD FakeAnyDefinition = 0xFFFFFFFF;

// The exported control routines, resolved from the loaded fake by name.
typedef int(WINAPI* FakeSimConnectCallCountProc)();
typedef const FakeSimConnectCall*(WINAPI* FakeSimConnectCallAtProc)(int index);
// Answer `function` with `result`: for calls with this definition id (or any),
// for the next `times` such calls (0: from now on). FALSE, and no rule, for a
// function the fake does not have.
typedef BOOL(WINAPI* FakeSimConnectSetResultProc)(const char* function, DWORD definitionId, int times, HRESULT result);
// Delivers a record with this id to the handler given to CallDispatch;
// returns 0 when no handler is installed.
typedef int(WINAPI* FakeSimConnectDeliverProc)(DWORD recordId);
// Hands the caller's bytes, with the size the caller gives, to the handler as
// a record; returns 0 when no handler is installed.
typedef int(WINAPI* FakeSimConnectDeliverBytesProc)(const void* record, DWORD size);
typedef int(WINAPI* FakeSimConnectOpenConnectionsProc)();
