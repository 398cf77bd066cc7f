#include "import_faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "import_patch.h"

namespace import_faults {

namespace {

struct Watched {
    std::string dll;
    std::string name;
    void* original = nullptr;  // the module's entry before the rewrite
    long calls = 0;
    bool armed = false;
    int countdown = 0;
    bool repeat = false;
    uint32_t failLow = 0, failHigh = 0;  // what a failing call returns in eax:edx
};

// Fixed places: the stubs read `originals` and the results by address.
const int MaxWatched = 256;
Watched watched[MaxWatched];
void* originals[MaxWatched];
uint32_t failLows[MaxWatched], failHighs[MaxWatched];
void* replacements[MaxWatched];
int watchedCount;

long byteBudget;
bool budgetArmed;
int strikes;
std::set<void*> blocks;
long openStreams;

int Find(const char* name) {
    for (int i = 0; i < watchedCount; ++i)
        if (watched[i].name == name) return i;
    return -1;
}

// Whether this call of watched import `index` fails; counts it either way.
bool Strike(int index) {
    Watched& import = watched[index];
    ++import.calls;
    if (!import.armed) return false;
    if (import.countdown > 0) {
        --import.countdown;
        return false;
    }
    if (!import.repeat) import.armed = false;
    ++strikes;
    return true;
}

// ---- the stubs of routines the layer knows nothing about ---------------------
//   push index; call Gate; add esp,4; test eax,eax; jnz fail; jmp [original]
//   fail: mov eax,[low]; mov edx,[high]; ret argumentBytes
extern "C" int __cdecl ImportFaultGate(unsigned index) { return Strike(static_cast<int>(index)) ? 1 : 0; }

const size_t StubBytes = 48;
BYTE* stubs;  // MaxWatched stubs in one executable block

void Put32(BYTE* at, uint32_t value) { std::memcpy(at, &value, 4); }

void* MakeStub(int index, unsigned argumentBytes) {
    if (!stubs)
        stubs = static_cast<BYTE*>(
            VirtualAlloc(nullptr, StubBytes * MaxWatched, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (!stubs) return nullptr;
    BYTE* code = stubs + StubBytes * index;
    code[0] = 0x68;  // push imm32
    Put32(code + 1, static_cast<uint32_t>(index));
    code[5] = 0xE8;  // call rel32
    Put32(code + 6, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ImportFaultGate) -
                                          reinterpret_cast<uintptr_t>(code + 10)));
    code[10] = 0x83, code[11] = 0xC4, code[12] = 0x04;  // add esp, 4
    code[13] = 0x85, code[14] = 0xC0;                   // test eax, eax
    code[15] = 0x75, code[16] = 0x06;                   // jnz +6
    code[17] = 0xFF, code[18] = 0x25;                   // jmp [original]
    Put32(code + 19, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&originals[index])));
    code[23] = 0xA1;  // mov eax, [low]
    Put32(code + 24, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&failLows[index])));
    code[28] = 0x8B, code[29] = 0x15;  // mov edx, [high]
    Put32(code + 30, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&failHighs[index])));
    code[34] = 0xC2;  // ret imm16
    code[35] = static_cast<BYTE>(argumentBytes & 0xFF);
    code[36] = static_cast<BYTE>(argumentBytes >> 8);
    FlushInstructionCache(GetCurrentProcess(), code, StubBytes);
    return code;
}

// ---- the C runtime's routines the layer knows --------------------------------
template <typename Routine>
Routine Original(const char* name) {
    return reinterpret_cast<Routine>(originals[Find(name)]);
}

void* __cdecl Malloc(size_t size) {
    if (Strike(Find("malloc"))) return nullptr;
    void* block = Original<void*(__cdecl*)(size_t)>("malloc")(size);
    if (block) blocks.insert(block);
    return block;
}
void* __cdecl Calloc(size_t count, size_t size) {
    if (Strike(Find("calloc"))) return nullptr;
    void* block = Original<void*(__cdecl*)(size_t, size_t)>("calloc")(count, size);
    if (block) blocks.insert(block);
    return block;
}
void* __cdecl Realloc(void* old, size_t size) {
    if (Strike(Find("realloc"))) return nullptr;
    void* block = Original<void*(__cdecl*)(void*, size_t)>("realloc")(old, size);
    if (block) {
        blocks.erase(old);
        blocks.insert(block);
    }
    return block;
}
char* __cdecl Strdup(const char* text) {
    if (Strike(Find("_strdup"))) return nullptr;
    char* copy = Original<char*(__cdecl*)(const char*)>("_strdup")(text);
    if (copy) blocks.insert(copy);
    return copy;
}
void __cdecl Free(void* block) {
    Strike(Find("free"));  // counted; a free cannot fail
    blocks.erase(block);
    Original<void(__cdecl*)(void*)>("free")(block);
}
FILE* __cdecl Fopen(const char* name, const char* mode) {
    if (Strike(Find("fopen"))) return nullptr;
    FILE* stream = Original<FILE*(__cdecl*)(const char*, const char*)>("fopen")(name, mode);
    if (stream) ++openStreams;
    return stream;
}
// The stream is really closed (its bytes reach the file), but a close whose
// fault strikes reports a failure, as one whose last flush failed does.
int __cdecl Fclose(FILE* stream) {
    int result = Original<int(__cdecl*)(FILE*)>("fclose")(stream);
    if (stream) --openStreams;
    return Strike(Find("fclose")) ? EOF : result;
}

// A write that did not fit: the stream carries an error from here on, as the
// C runtime marks a stream whose write to the disk failed.
void MarkFailed(FILE* stream) {
    stream->_flag |= _IOERR;
    byteBudget = 0;
    ++strikes;
}

int __cdecl Fputc(int c, FILE* stream) {
    if (Strike(Find("fputc"))) {
        stream->_flag |= _IOERR;
        return EOF;
    }
    if (budgetArmed) {
        if (byteBudget <= 0) {
            MarkFailed(stream);
            return EOF;
        }
        --byteBudget;
    }
    return Original<int(__cdecl*)(int, FILE*)>("fputc")(c, stream);
}

size_t __cdecl Fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
    auto real = Original<size_t(__cdecl*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (Strike(Find("fwrite"))) {
        stream->_flag |= _IOERR;
        return 0;
    }
    if (!budgetArmed || size == 0) return real(bytes, size, count, stream);
    size_t wanted = size * count;
    if (static_cast<long>(wanted) <= byteBudget) {
        byteBudget -= static_cast<long>(wanted);
        return real(bytes, size, count, stream);
    }
    size_t written = byteBudget > 0 ? real(bytes, 1, static_cast<size_t>(byteBudget), stream) : 0;
    MarkFailed(stream);
    return written / size;
}

int __cdecl Fputs(const char* text, FILE* stream) {
    size_t length = std::strlen(text);
    if (Strike(Find("fputs"))) {
        stream->_flag |= _IOERR;
        return EOF;
    }
    auto real = Original<int(__cdecl*)(const char*, FILE*)>("fputs");
    if (budgetArmed && static_cast<long>(length) > byteBudget) {
        if (byteBudget > 0) real(std::string(text, static_cast<size_t>(byteBudget)).c_str(), stream);
        MarkFailed(stream);
        return EOF;
    }
    if (budgetArmed) byteBudget -= static_cast<long>(length);
    return real(text, stream);
}

struct Known {
    const char* name;
    void* wrapper;
};
const Known KnownRuntime[] = {
    {"malloc", reinterpret_cast<void*>(&Malloc)},   {"calloc", reinterpret_cast<void*>(&Calloc)},
    {"realloc", reinterpret_cast<void*>(&Realloc)}, {"_strdup", reinterpret_cast<void*>(&Strdup)},
    {"free", reinterpret_cast<void*>(&Free)},       {"fopen", reinterpret_cast<void*>(&Fopen)},
    {"fclose", reinterpret_cast<void*>(&Fclose)},   {"fputc", reinterpret_cast<void*>(&Fputc)},
    {"fwrite", reinterpret_cast<void*>(&Fwrite)},   {"fputs", reinterpret_cast<void*>(&Fputs)},
};

const char* const AllocatingRoutines[] = {"malloc",     "calloc",      "realloc",    "_strdup",
                                          "HeapAlloc",  "HeapReAlloc", "LocalAlloc", "GlobalAlloc",
                                          "VirtualAlloc"};

}  // namespace

// An import, once watched, keeps its entry for the life of the process: the
// routine it leads to lives in a library that stays loaded (the C runtime,
// Windows), so every later load of a module reaches the same one.
bool Watch(HMODULE module, const char* dll, const char* name, unsigned argumentBytes) {
    void* current = ImportedAddress(module, dll, name);
    if (!current) return false;
    int index = Find(name);
    if (index < 0) {
        if (watchedCount == MaxWatched) return false;
        index = watchedCount;
        void* replacement = nullptr;
        if (_stricmp(dll, "msvcrt.dll") == 0)
            for (const Known& known : KnownRuntime)
                if (std::strcmp(known.name, name) == 0) replacement = known.wrapper;
        if (!replacement) replacement = MakeStub(index, argumentBytes);
        if (!replacement) return false;
        Watched& import = watched[index];
        import = Watched();
        import.dll = dll;
        import.name = name;
        import.original = current;
        originals[index] = current;
        replacements[index] = replacement;
        ++watchedCount;
    }
    if (current == replacements[index]) return true;
    return PatchImport(module, dll, name, replacements[index]) != nullptr;
}

int WatchRuntime(HMODULE module) {
    int count = 0;
    for (const Known& known : KnownRuntime)
        if (ImportedAddress(module, "msvcrt.dll", known.name)) count += Watch(module, "msvcrt.dll", known.name) ? 1 : 0;
    return count;
}

void Forget(HMODULE module) {
    for (int i = 0; i < watchedCount; ++i)
        if (ImportedAddress(module, watched[i].dll.c_str(), watched[i].name.c_str()) == replacements[i])
            PatchImport(module, watched[i].dll.c_str(), watched[i].name.c_str(), watched[i].original);
}

void Reset() {
    ResetCounts();
    ClearFaults();
    blocks.clear();
    openStreams = 0;
}

long Calls(const char* name) {
    int index = Find(name);
    return index < 0 ? 0 : watched[index].calls;
}

void ResetCounts() {
    for (int i = 0; i < watchedCount; ++i) watched[i].calls = 0;
}

void Fail(const char* name, int countdown, bool repeat, int64_t result) {
    int index = Find(name);
    if (index < 0) {
        std::fprintf(stderr, "import faults: %s is not watched, so it cannot fail\n", name);
        std::fflush(stderr);
        std::abort();
    }
    Watched& import = watched[index];
    import.armed = true;
    import.countdown = countdown;
    import.repeat = repeat;
    uint64_t bits = static_cast<uint64_t>(result);
    failLows[index] = static_cast<uint32_t>(bits);
    failHighs[index] = static_cast<uint32_t>(bits >> 32);
}

void LimitBytes(long bytes) {
    budgetArmed = true;
    byteBudget = bytes;
}

int Strikes() { return strikes; }

void ClearFaults() {
    for (int i = 0; i < watchedCount; ++i) watched[i].armed = false;
    budgetArmed = false;
    byteBudget = 0;
    strikes = 0;
}

long LiveBlocks() { return static_cast<long>(blocks.size()); }
long OpenStreams() { return openStreams; }

long Allocations() {
    long count = 0;
    for (const char* name : AllocatingRoutines) count += Calls(name);
    return count;
}

}  // namespace import_faults
