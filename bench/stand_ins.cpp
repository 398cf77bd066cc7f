// The stand-ins: each answers from an array or returns 0, and records
// nothing, so that a measured path costs what the module itself spends plus
// the bare calls.
#include "stand_ins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "import_patch.h"

namespace bench {

// ---- panel services -----------------------------------------------------------
namespace {

// Capacity of the variable store: DefineVar aborts once VarCount reaches it, so ids run from 0 to
// 127.
const int MaximumVars = 128;
// VarNames and VarValues are parallel arrays indexed by NamedVarId; only entries below VarCount
// are in use.
std::string VarNames[MaximumVars];
double VarValues[MaximumVars];
int VarCount;
// Indexed by the token number masked with 1023, so tokens 1 and 1025 share one slot.
double TokenValues[1024];
// The last handler given to AddKeyEventHook; RemoveKeyEventHook clears it only when handed that
// same handler.
KeyEventHandler KeyHook;
// Fixed answers for RunCalculatorCode, picked by substrings of the expression.
const char* const TextAnswers[3] = {"Varnek Q7T2 Bench", "Q7T2", "Bench"};

// Key events are dropped without effect.
void HOSTCALL StandInSendKeyEvent(uint32_t, uint32_t) {}
// Counts every ReadTokenVar call, for TokenReads.
long TokenReadCount;
// Copies the masked slot of TokenValues into the token; nothing else in the token is touched.
void HOSTCALL StandInReadTokenVar(TokenVar* token) {
    ++TokenReadCount;
    token->currentValue = TokenValues[token->tokenNumber & 1023];
}
// Linear string comparison in definition order, returning the first match or -1, so its cost grows
// with VarCount.
NamedVarId HOSTCALL StandInFindNamedVar(const char* name) {
    for (int i = 0; i < VarCount; ++i)
        if (VarNames[i] == name) return i;
    return -1;
}
// Units are ignored and the id indexes VarValues directly, so it must come from DefineVar or
// FindNamedVar.
double HOSTCALL StandInGetNamedVarValue(NamedVarId id, UnitsId) { return VarValues[id]; }
void HOSTCALL StandInSetNamedVarValue(NamedVarId id, double value, UnitsId) { VarValues[id] = value; }
// Only the text output is written, and nothing at all when text is null; the numeric outputs are
// left as the caller set them.
void HOSTCALL StandInRunCalculatorCode(const char* expression, double*, int32_t*, const char** text) {
    if (!text) return;
    // Title, ATC type, ATC model: told apart by one letter of the expression.
    const char* answer = TextAnswers[0];
    // The "MODEL" test runs after the "TYPE" test, so an expression containing both gets
    // TextAnswers[2].
    if (std::strstr(expression, "TYPE")) answer = TextAnswers[1];
    if (std::strstr(expression, "MODEL")) answer = TextAnswers[2];
    *text = answer;
}
// The units id is the name's length: "ENUM" and "MASK" both give 4, so names of equal length share
// an id.
UnitsId HOSTCALL StandInGetUnitsId(const char* units) { return static_cast<UnitsId>(std::strlen(units)); }
void* HOSTCALL StandInGetRegisteredService(const char* name) {
    return std::strcmp(name, TRAFFIC_SERVICE_NAME) == 0 ? TrafficServiceStandIn() : nullptr;
}
// A single hook is kept; a second add replaces the first.
void HOSTCALL StandInAddKeyEventHook(KeyEventHandler handler, void*) { KeyHook = handler; }
void HOSTCALL StandInRemoveKeyEventHook(KeyEventHandler handler, void*) {
    if (KeyHook == handler) KeyHook = nullptr;
}
// Element-list routines draw nothing here.
void HOSTCALL StandInElementList(GaugeElement*) {}
// Takes the extra value argument of the install and generate entries and ignores it.
void HOSTCALL StandInElementListValue(GaugeElement*, uint32_t) {}

// Any other entry is a path the bench does not expect to be taken: stop
// rather than time something else.
void UnexpectedService() {
    // Reports and aborts, so this never returns to the caller that made the call.
    std::fputs("bench: a module called a panel service the stand-ins do not offer\n", stderr);
    std::abort();
}

void* ServiceEntries[128];

// Stores any routine as a bare pointer in the slot its entry names; whoever calls through the
// table casts it back to the entry's signature.
template <typename Routine>
void Put(PanelServiceEntry entry, Routine routine) {
    ServiceEntries[entry] = reinterpret_cast<void*>(routine);
}

// The defaults go in first so that each Put afterwards overwrites one of them; the reverse order
// would leave every entry trapping. The bool result exists only to initialise the static in
// ServiceTable.
bool FillServiceTable() {
    for (void*& entry : ServiceEntries) entry = reinterpret_cast<void*>(UnexpectedService);
    Put(EntryElementListQuery, StandInElementList);
    Put(EntryElementListInstall, StandInElementListValue);
    Put(EntryElementListInitialize, StandInElementList);
    Put(EntryElementListUpdate, StandInElementList);
    Put(EntryElementListGenerate, StandInElementListValue);
    Put(EntryElementListDraw, StandInElementList);
    Put(EntryElementListKill, StandInElementList);
    Put(EntrySendKeyEvent, StandInSendKeyEvent);
    Put(EntryReadTokenVar, StandInReadTokenVar);
    Put(EntryFindNamedVar, StandInFindNamedVar);
    Put(EntryGetNamedVarValue, StandInGetNamedVarValue);
    Put(EntrySetNamedVarValue, StandInSetNamedVarValue);
    Put(EntryRunCalculatorCode, StandInRunCalculatorCode);
    Put(EntryGetUnitsId, StandInGetUnitsId);
    Put(EntryGetRegisteredService, StandInGetRegisteredService);
    Put(EntryAddKeyEventHook, StandInAddKeyEventHook);
    Put(EntryRemoveKeyEventHook, StandInRemoveKeyEventHook);
    return true;
}

}  // namespace

// The local static's initialiser runs FillServiceTable once, on the first call; later calls just
// return the same array.
void** ServiceTable() {
    static bool filled = FillServiceTable();
    (void)filled;
    return ServiceEntries;
}

// Redefining a name keeps its id and only overwrites the value. Example: DefineVar("A", 1) gives
// 0, DefineVar("B") gives 1, and DefineVar("A", 5) gives 0 again with value 5.
NamedVarId DefineVar(const std::string& name, double value) {
    NamedVarId id = StandInFindNamedVar(name.c_str());
    if (id == -1) {
        if (VarCount == MaximumVars) {
            std::fputs("bench: too many variables\n", stderr);
            std::abort();
        }
        // New names are appended, so ids follow definition order.
        id = VarCount++;
        VarNames[id] = name;
    }
    VarValues[id] = value;
    return id;
}
void SetVar(NamedVarId id, double value) { VarValues[id] = value; }
double Var(NamedVarId id) { return VarValues[id]; }
// Uses the same 1023 mask as StandInReadTokenVar, so the module reads what is set here.
void SetTokenValue(uint32_t token, double value) { TokenValues[token & 1023] = value; }
KeyEventHandler InstalledKeyHook() { return KeyHook; }
long TokenReads() { return TokenReadCount; }

// ---- SimConnect ------------------------------------------------------------------
namespace {

// The routine captured by CallDispatch; PatchSimConnect resets it to null.
SimConnectDispatchProc Dispatch;

HRESULT WINAPI StandInOpen(HANDLE* handle, LPCSTR, HWND, DWORD, HANDLE, DWORD) {
    *handle = reinterpret_cast<HANDLE>(1);
    return 0;
}
HRESULT WINAPI StandInClose(HANDLE) { return 0; }
HRESULT WINAPI StandInSubscribe(HANDLE, DWORD, const char*) { return 0; }
// Records the routine instead of calling it, so the bench can drive it itself through
// DispatchRoutine.
HRESULT WINAPI StandInCallDispatch(HANDLE, SimConnectDispatchProc dispatch, void*) {
    Dispatch = dispatch;
    return 0;
}
HRESULT WINAPI StandInAddToDataDefinition(HANDLE, DWORD, const char*, const char*, DWORD, float, DWORD) {
    return 0;
}
HRESULT WINAPI StandInSetData(HANDLE, DWORD, DWORD, DWORD, DWORD, DWORD, void*) { return 0; }

}  // namespace

// Reads of a volatile object cannot be dropped, so every call through this pointer loads it anew
// and stays an indirect call.
HRESULT(WINAPI* volatile SetDataRoutine)(HANDLE, DWORD, DWORD, DWORD, DWORD, DWORD, void*) = StandInSetData;

// Patches six imports by name; each is attempted even after one fails, and the result is true only
// if every PatchImport returned non-null.
bool PatchSimConnect(HMODULE module) {
    struct Row {
        const char* name;
        void* routine;
    };
    const Row rows[] = {
        {"SimConnect_Open", reinterpret_cast<void*>(StandInOpen)},
        {"SimConnect_Close", reinterpret_cast<void*>(StandInClose)},
        {"SimConnect_SubscribeToSystemEvent", reinterpret_cast<void*>(StandInSubscribe)},
        {"SimConnect_CallDispatch", reinterpret_cast<void*>(StandInCallDispatch)},
        {"SimConnect_AddToDataDefinition", reinterpret_cast<void*>(StandInAddToDataDefinition)},
        {"SimConnect_SetDataOnSimObject", reinterpret_cast<void*>(StandInSetData)},
    };
    bool all = true;
    // The non-short-circuit &= keeps the loop trying the remaining rows after a failure.
    for (const Row& row : rows) all &= PatchImport(module, "SimConnect.dll", row.name, row.routine) != nullptr;
    // Cleared after patching so DispatchRoutine reports null until this module calls CallDispatch.
    Dispatch = nullptr;
    return all;
}

SimConnectDispatchProc DispatchRoutine() { return Dispatch; }

// ---- DirectSound -----------------------------------------------------------------
namespace {

// One status word shared by every buffer, set through SetBufferStatus.
DWORD BufferStatus;
// Buffers created minus buffers fully released.
int BufferCount;

// A buffer's memory is committed fresh for each buffer, so that the working
// set after start-up shows exactly the pages the samples were copied into.
struct StandInBuffer final : IDirectSoundBuffer {
    BYTE* memory = nullptr;
    DWORD bytes = 0;
    // Starts at 1 for the reference handed to the creator.
    ULONG references = 1;

    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++references; }
    // At zero it frees the committed pages, lowers BufferCount and deletes itself; the count is
    // taken before the delete so it can still be returned.
    STDMETHOD_(ULONG, Release)() override {
        ULONG left = --references;
        if (left == 0) {
            if (memory) VirtualFree(memory, 0, MEM_RELEASE);
            --BufferCount;
            delete this;
        }
        return left;
    }
    STDMETHOD(GetCaps)(LPDSBCAPS) override { return 0; }
    STDMETHOD(GetCurrentPosition)(LPDWORD, LPDWORD) override { return 0; }
    STDMETHOD(GetFormat)(LPWAVEFORMATEX, DWORD, LPDWORD) override { return 0; }
    STDMETHOD(GetVolume)(LPLONG) override { return 0; }
    STDMETHOD(GetPan)(LPLONG) override { return 0; }
    STDMETHOD(GetFrequency)(LPDWORD) override { return 0; }
    STDMETHOD(GetStatus)(LPDWORD status) override {
        *status = BufferStatus;
        return 0;
    }
    STDMETHOD(Initialize)(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return 0; }
    // Offset and size are ignored: the whole buffer comes back as one region, with the second
    // region zeroed when asked for.
    STDMETHOD(Lock)(DWORD, DWORD, LPVOID* first, LPDWORD firstBytes, LPVOID* second, LPDWORD secondBytes,
                    DWORD) override {
        *first = memory;
        *firstBytes = bytes;
        if (second) *second = nullptr;
        if (secondBytes) *secondBytes = 0;
        return 0;
    }
    STDMETHOD(Play)(DWORD, DWORD, DWORD) override { return 0; }
    STDMETHOD(SetCurrentPosition)(DWORD) override { return 0; }
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX) override { return 0; }
    STDMETHOD(SetVolume)(LONG) override { return 0; }
    STDMETHOD(SetPan)(LONG) override { return 0; }
    STDMETHOD(SetFrequency)(DWORD) override { return 0; }
    STDMETHOD(Stop)() override { return 0; }
    STDMETHOD(Unlock)(LPVOID, DWORD, LPVOID, DWORD) override { return 0; }
    STDMETHOD(Restore)() override { return 0; }
};

struct StandInDevice final : IDirectSound {
    ULONG references = 1;

    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++references; }
    STDMETHOD_(ULONG, Release)() override {
        ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    // Commits fresh pages for each buffer; a zero-size request leaves memory null, and the count
    // rises either way.
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer, IUnknown*) override {
        StandInBuffer* made = new StandInBuffer;
        made->bytes = description->dwBufferBytes;
        if (made->bytes)
            made->memory = static_cast<BYTE*>(VirtualAlloc(nullptr, made->bytes, MEM_COMMIT | MEM_RESERVE,
                                                           PAGE_READWRITE));
        ++BufferCount;
        *buffer = made;
        return 0;
    }
    STDMETHOD(GetCaps)(LPDSCAPS) override { return 0; }
    // Duplication always fails.
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override { return E_FAIL; }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD) override { return 0; }
    STDMETHOD(Compact)() override { return 0; }
    STDMETHOD(GetSpeakerConfig)(LPDWORD) override { return 0; }
    STDMETHOD(SetSpeakerConfig)(DWORD) override { return 0; }
    STDMETHOD(Initialize)(LPCGUID) override { return 0; }
};

}  // namespace

// A new device with one reference, which the caller must release.
HRESULT WINAPI StandInDirectSoundCreate(LPCGUID, IDirectSound** device, IUnknown*) {
    *device = new StandInDevice;
    return 0;
}

// DirectSoundCreate is patched by ordinal, not by name.
bool PatchDirectSound(HMODULE module) {
    return PatchImportOrdinal(module, "DSOUND.dll", 1, reinterpret_cast<void*>(StandInDirectSoundCreate)) != nullptr;
}

void SetBufferStatus(DWORD status) { BufferStatus = status; }
int LiveBuffers() { return BufferCount; }

// ---- traffic service -------------------------------------------------------------
namespace {

// One spare entry so object ids 1 to 128 index directly.
StandInObject Objects[StandInObjectCount + 1];

// Declared ahead because ServiceSlots names it before its definition.
TrafficInfoInterface* HOSTCALL StandInRequestInterface(TrafficServiceObject*, const char*);
// Answers the 1-based position matching StandInSimVar: "PLANE LATITUDE" gives 1 and "MAGVAR" gives
// 6; unknown names give 0.
uint32_t HOSTCALL StandInLookupSimVar(TrafficInfoInterface*, const char* name) {
    static const char* const names[] = {"PLANE LATITUDE", "PLANE LONGITUDE", "PLANE ALTITUDE",
                                        "ENG COMBUSTION", "IS USER SIM", "MAGVAR"};
    for (uint32_t i = 0; i < 6; ++i)
        if (std::strcmp(names[i], name) == 0) return i + 1;
    return 0;
}
UnitsId HOSTCALL StandInLookupUnits(TrafficInfoInterface*, const char* name) {
    return static_cast<UnitsId>(std::strlen(name));
}
// The radius is ignored; ids 1..count are returned with count the smaller of maximum and 128, so a
// maximum of 16 gives ids 1 to 16.
uint32_t HOSTCALL StandInFindObjects(TrafficInfoInterface*, double, uint32_t maximum, uint32_t* ids) {
    uint32_t count = maximum < StandInObjectCount ? maximum : StandInObjectCount;
    for (uint32_t i = 0; i < count; ++i) ids[i] = i + 1;
    return count;
}
// The last argument is ignored and the value comes straight from the table; the result is always
// 1.
int32_t HOSTCALL StandInGetObjectValue(TrafficInfoInterface*, uint32_t objectId, uint32_t simVarId, UnitsId,
                                       double* value, int32_t) {
    *value = Objects[objectId].values[simVarId];
    return 1;
}
int32_t HOSTCALL StandInQueryFlag(TrafficInfoInterface*) { return 0; }

// Slots in struct order; the empty braces and nullptr leave slots zeroed.
const TrafficInfoSlots InfoSlots = {{}, StandInLookupSimVar, StandInLookupUnits, StandInFindObjects, nullptr,
                                    StandInGetObjectValue, {}, StandInQueryFlag};
TrafficInfoInterface Info = {&InfoSlots};
const TrafficServiceSlots ServiceSlots = {nullptr, nullptr, StandInRequestInterface};
TrafficServiceObject Service = {&ServiceSlots};

// Returns the one Info object whatever interface name is asked for.
TrafficInfoInterface* HOSTCALL StandInRequestInterface(TrafficServiceObject*, const char*) { return &Info; }

}  // namespace

StandInObject* TrafficObjects() { return Objects; }
TrafficServiceObject* TrafficServiceStandIn() { return &Service; }
TrafficInfoInterface* TrafficInfoStandIn() { return &Info; }

}  // namespace bench
