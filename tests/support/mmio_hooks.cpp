/*
 * Replaces eight WINMM.dll entries in a loaded module's import address table with hooks. Each hook
 * records its call in a shared list and then calls the saved real function. Open handles are
 * mapped to their paths, so later calls on a handle are recorded with the file name, and closes of
 * unknown handles are counted. Queued failures are matched by function and path in Begin, and a
 * hook returns the queued result instead of calling through. HookMmio resets all of this state, so
 * it must run before the module makes the calls a test wants to see.
 */
#include "mmio_hooks.h"

#include <cstring>
#include <map>

#include "headless_host.h"

namespace {

struct Failure {
    std::string function;
    std::string path;
    LONG result;
    // Counted down on each matching call. The failure fires on the call that finds it at 0, so nth
    // 1 stores 0 and fails the very next matching call.
    int callsToPass;  // matching calls still to let through
};

// Every hook appends one entry through Begin and then completes it through calls.back(), so
// nothing else may be recorded between the two.
std::vector<MmioCall> calls;
std::vector<Failure> failures;
// Maps each handle the module opened and has not closed to its path; the map's size is the open
// count.
std::map<HMMIO, std::string> openFiles;
// Starts at zero as a namespace-scope int, and HookMmio resets it.
int badCloses;

typedef HMMIO(WINAPI* OpenProc)(LPSTR, LPMMIOINFO, DWORD);
typedef MMRESULT(WINAPI* CloseProc)(HMMIO, UINT);
typedef MMRESULT(WINAPI* DescendProc)(HMMIO, LPMMCKINFO, const MMCKINFO*, UINT);
typedef LONG(WINAPI* ReadProc)(HMMIO, HPSTR, LONG);
typedef LONG(WINAPI* SeekProc)(HMMIO, LONG, int);
typedef MMRESULT(WINAPI* InfoProc)(HMMIO, LPMMIOINFO, UINT);
typedef MMRESULT(WINAPI* SetInfoProc)(HMMIO, LPCMMIOINFO, UINT);

// Real entry points taken from the import slots before they were patched; each hook calls through
// these.
OpenProc realOpen;
CloseProc realClose;
DescendProc realDescend;
ReadProc realRead;
SeekProc realSeek;
InfoProc realGetInfo;
InfoProc realAdvance;
SetInfoProc realSetInfo;

std::string PathOf(HMMIO handle) {
    auto found = openFiles.find(handle);
    // A handle never opened, or already closed, is recorded with the path "?".
    return found == openFiles.end() ? std::string("?") : found->second;
}

// Records the call; true when a test asked it to fail (the result is then
// already in the record).
bool Begin(const char* function, HMMIO handle, const std::string& path, DWORD flags, LONG argument) {
    // The result starts at 0, and the sequence number orders this call among those the host and
    // the fakes record.
    calls.push_back(MmioCall{function, path, handle, flags, argument, 0, headless::NextSequence()});
    for (size_t i = 0; i < failures.size(); ++i) {
        if (failures[i].function == function && failures[i].path == path) {
            // A matching failure with passes left is counted down and skipped, and the search
            // moves on to later failures. With nth 2 (stored 1), the first matching call takes the
            // count to 0 and passes, and the second fires. A failure that fires is removed, so
            // each FailMmio affects one call.
            if (failures[i].callsToPass-- > 0) continue;
            calls.back().result = failures[i].result;
            failures.erase(failures.begin() + i);
            return true;
        }
    }
    return false;
}

template <typename T>
T End(T result) {
    // Replaces the 0 that Begin stored with the real result and returns that result unchanged.
    calls.back().result = static_cast<LONG>(result);
    return result;
}

HMMIO WINAPI HookOpen(LPSTR path, LPMMIOINFO info, DWORD flags) {
    // A null path is recorded, and matched against failures, as an empty name. A forced failure
    // returns null without opening anything, so openFiles gains no entry.
    std::string name = path ? path : "";
    if (Begin("mmioOpenA", nullptr, name, flags, 0)) return nullptr;
    HMMIO handle = realOpen(path, info, flags);
    // The handle exists only after the real open, so the entry Begin made is completed here, with
    // the handle's numeric value as its result.
    calls.back().handle = handle;
    calls.back().result = static_cast<LONG>(reinterpret_cast<intptr_t>(handle));
    // Only successful opens are tracked, so a failed open never counts as open.
    if (handle) openFiles[handle] = name;
    return handle;
}

MMRESULT WINAPI HookClose(HMMIO handle, UINT flags) {
    // The path is looked up before the handle is erased. The real close runs even when a failure
    // is forced, and the queued value only replaces the result reported.
    std::string path = PathOf(handle);
    if (openFiles.erase(handle) == 0) ++badCloses;
    bool fail = Begin("mmioClose", handle, path, flags, 0);
    LONG forced = calls.back().result;
    MMRESULT result = realClose(handle, flags);
    return fail ? static_cast<MMRESULT>(forced) : End(result);
}

MMRESULT WINAPI HookDescend(HMMIO handle, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags) {
    // The chunk id sought is recorded as the argument, or 0 when no chunk was passed.
    if (Begin("mmioDescend", handle, PathOf(handle), flags, chunk ? static_cast<LONG>(chunk->ckid) : 0))
        return static_cast<MMRESULT>(calls.back().result);
    return End(realDescend(handle, chunk, parent, flags));
}

LONG WINAPI HookRead(HMMIO handle, HPSTR bytes, LONG count) {
    if (Begin("mmioRead", handle, PathOf(handle), 0, count)) return calls.back().result;
    return End(realRead(handle, bytes, count));
}

LONG WINAPI HookSeek(HMMIO handle, LONG offset, int origin) {
    // The seek origin goes in the flags field and the offset in argument.
    if (Begin("mmioSeek", handle, PathOf(handle), static_cast<DWORD>(origin), offset)) return calls.back().result;
    return End(realSeek(handle, offset, origin));
}

MMRESULT WINAPI HookGetInfo(HMMIO handle, LPMMIOINFO info, UINT flags) {
    if (Begin("mmioGetInfo", handle, PathOf(handle), flags, 0)) return static_cast<MMRESULT>(calls.back().result);
    return End(realGetInfo(handle, info, flags));
}

MMRESULT WINAPI HookAdvance(HMMIO handle, LPMMIOINFO info, UINT flags) {
    if (Begin("mmioAdvance", handle, PathOf(handle), flags, 0)) return static_cast<MMRESULT>(calls.back().result);
    return End(realAdvance(handle, info, flags));
}

MMRESULT WINAPI HookSetInfo(HMMIO handle, LPCMMIOINFO info, UINT flags) {
    if (Begin("mmioSetInfo", handle, PathOf(handle), flags, 0)) return static_cast<MMRESULT>(calls.back().result);
    return End(realSetInfo(handle, info, flags));
}

// One import to patch: the export name, the hook, and the variable that receives the original
// address.
struct Hook {
    const char* name;
    void* replacement;
    void** original;
};

}  // namespace

bool HookMmio(HMODULE module) {
    calls.clear();
    failures.clear();
    openFiles.clear();
    badCloses = 0;
    const Hook hooks[] = {
        {"mmioOpenA", reinterpret_cast<void*>(&HookOpen), reinterpret_cast<void**>(&realOpen)},
        {"mmioClose", reinterpret_cast<void*>(&HookClose), reinterpret_cast<void**>(&realClose)},
        {"mmioDescend", reinterpret_cast<void*>(&HookDescend), reinterpret_cast<void**>(&realDescend)},
        {"mmioRead", reinterpret_cast<void*>(&HookRead), reinterpret_cast<void**>(&realRead)},
        {"mmioSeek", reinterpret_cast<void*>(&HookSeek), reinterpret_cast<void**>(&realSeek)},
        {"mmioGetInfo", reinterpret_cast<void*>(&HookGetInfo), reinterpret_cast<void**>(&realGetInfo)},
        {"mmioAdvance", reinterpret_cast<void*>(&HookAdvance), reinterpret_cast<void**>(&realAdvance)},
        {"mmioSetInfo", reinterpret_cast<void*>(&HookSetInfo), reinterpret_cast<void**>(&realSetInfo)},
    };
    // Walks the mapped module's 32-bit PE headers to its import descriptors, whose list ends with
    // a descriptor whose Name is 0.
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    int patched = 0;
    for (; descriptor->Name; ++descriptor) {
        // Only the WINMM.dll descriptor is patched, and its name is compared case-insensitively.
        if (_stricmp(reinterpret_cast<char*>(base + descriptor->Name), "WINMM.dll") != 0) continue;
        // OriginalFirstThunk lists the import names, and FirstThunk the slots the loader filled
        // with addresses. Both are walked in step, so each slot belongs to the name at the same
        // index, and imports by ordinal have no name and are skipped.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG32) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Hook& hook : hooks) {
                if (std::strcmp(reinterpret_cast<char*>(byName->Name), hook.name) != 0) continue;
                DWORD old;
                // Import slots may lie in read-only pages, so each slot is made writable for the
                // swap and its old protection is restored afterwards.
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
                *hook.original = reinterpret_cast<void*>(slots->u1.Function);
                slots->u1.Function = reinterpret_cast<DWORD>(hook.replacement);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
                ++patched;
            }
        }
    }
    // The patch count must equal the table's eight entries, so a missing import gives false; the
    // hooks that were patched stay in place either way.
    return patched == static_cast<int>(sizeof hooks / sizeof hooks[0]);
}

const std::vector<MmioCall>& MmioCalls() { return calls; }

size_t CountMmio(const std::string& function) {
    size_t count = 0;
    for (const MmioCall& call : calls) count += call.function == function;
    return count;
}

size_t CountMmio(const std::string& function, const std::string& path) {
    size_t count = 0;
    for (const MmioCall& call : calls) count += call.function == function && call.path == path;
    return count;
}

// Clears only the recorded calls; queued failures, open handles and the bad-close count are kept.
void ClearMmioCalls() { calls.clear(); }

void FailMmio(const std::string& function, const std::string& path, LONG result, int nth) {
    // Stores nth - 1 matching calls to let through: nth 3 passes two and fails the third.
    failures.push_back(Failure{function, path, result, nth - 1});
}

int OpenMmioHandles() { return static_cast<int>(openFiles.size()); }
int BadMmioCloses() { return badCloses; }
