#include "sample_window.h"

#include <windows.h>

#include <stdint.h>

namespace {

// Memory is given a piece at a time; a copy runs from the room's start to
// its end, so the pieces behind it are never written again.
const SIZE_T PieceBytes = 64 * 1024;
const int PiecesKept = 4;

LONG CALLBACK OnFault(EXCEPTION_POINTERS* fault);

struct Window final : SampleSink {
    BYTE* base = nullptr;
    SIZE_T size = 0;
    PVOID handler = nullptr;
    BYTE* kept[PiecesKept] = {};
    int next = 0;

    // One buffer is locked at a time: the module fills one slot's buffer
    // and unlocks it before it opens the next file.
    BYTE* Open(DWORD bytes) override {
        if (base || bytes == 0) return nullptr;
        size = (static_cast<SIZE_T>(bytes) + PieceBytes - 1) / PieceBytes * PieceBytes;
        base = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
        if (base) handler = AddVectoredExceptionHandler(1, OnFault);
        if (base && !handler) {
            VirtualFree(base, 0, MEM_RELEASE);
            base = nullptr;
        }
        return base;
    }

    void Close(BYTE* room) override {
        if (!base || room != base) return;
        RemoveVectoredExceptionHandler(handler);
        VirtualFree(base, 0, MEM_RELEASE);
        base = nullptr;
        size = 0;
        handler = nullptr;
        for (BYTE*& piece : kept) piece = nullptr;
        next = 0;
    }

    bool Holds(uintptr_t at) const {
        uintptr_t start = reinterpret_cast<uintptr_t>(base);
        return base && at >= start && at - start < size;
    }

    // Gives memory to the piece that holds `at`, taking it from the piece
    // given longest ago.
    bool Give(uintptr_t at) {
        BYTE* piece = base + (at - reinterpret_cast<uintptr_t>(base)) / PieceBytes * PieceBytes;
        BYTE*& oldest = kept[next];
        if (oldest) VirtualFree(oldest, PieceBytes, MEM_DECOMMIT);
        oldest = nullptr;
        if (!VirtualAlloc(piece, PieceBytes, MEM_COMMIT, PAGE_READWRITE)) return false;
        oldest = piece;
        next = (next + 1) % PiecesKept;
        return true;
    }
} window;

LONG CALLBACK OnFault(EXCEPTION_POINTERS* fault) {
    const EXCEPTION_RECORD* record = fault->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    uintptr_t at = static_cast<uintptr_t>(record->ExceptionInformation[1]);
    if (!window.Holds(at) || !window.Give(at)) return EXCEPTION_CONTINUE_SEARCH;
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

SampleSink* SampleWindow() { return &window; }
