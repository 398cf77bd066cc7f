// One fault layer over a loaded module's imports, in the manner of SQLite's
// fault simulator. Every import the layer watches counts its calls; a fault
// armed on an import lets `countdown` calls through, fails the next one and,
// with `repeat`, every one after it. A byte budget arms the C runtime's
// writing routines instead: they let that many bytes through, write what
// still fits, mark the stream and fail, as a write onto a full disk does.
//
// Any import can be watched by name: a routine the layer knows nothing about
// is reached through a small stub that counts the call and, when its fault
// strikes, returns the fault's value without calling it (a stdcall routine
// needs the bytes of arguments it removes). The C runtime's allocation,
// stream and writing routines have wrappers of their own, which also keep
// count of the blocks and streams the module holds, and whose close fails
// only after the stream is really closed.
//
// On one thread. The counts, faults and holdings are the layer's, whatever
// module made the calls. Unloading a module discards its rewritten table;
// Forget restores it for a module that stays loaded.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace import_faults {

// Watches dll!name of `module`; false when the module has no such import.
// `argumentBytes`: what the routine removes from the stack on return (0 for
// the C runtime's routines, 4 per argument for a stdcall routine of Windows).
bool Watch(HMODULE module, const char* dll, const char* name, unsigned argumentBytes = 0);
// Watches the C runtime's allocation, stream and writing routines that the
// module imports; returns how many.
int WatchRuntime(HMODULE module);
// Restores every entry of the module that leads to the layer.
void Forget(HMODULE module);
// Forgets the counts, the faults, and the blocks and streams held.
void Reset();

// Calls of an import since it was watched or the counts were reset.
long Calls(const char* name);
void ResetCounts();

// After `countdown` more calls that succeed, the call of `name` fails with
// `result` (taken as a 64-bit value where the routine returns one), and with
// `repeat` so does every later call, until ClearFaults.
void Fail(const char* name, int countdown, bool repeat, int64_t result);
// The C runtime's writing routines let `bytes` more bytes through, then fail.
void LimitBytes(long bytes);
// Armed faults that struck since the last ClearFaults.
int Strikes();
void ClearFaults();

// Heap blocks and streams the module got through the watched routines and
// has not given back.
long LiveBlocks();
long OpenStreams();
// Allocating calls (malloc, calloc, realloc, _strdup and the Windows heap
// routines) since the counts were reset.
long Allocations();

}  // namespace import_faults
