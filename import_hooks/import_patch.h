// Reads and rewrites a loaded module's import address table, so that a test
// can see which C runtime routine a module binds to, count its calls or make
// one fail. The module calls its imports through that table, so a rewritten
// entry takes effect at once; unloading the module discards it.
#pragma once

#include <windows.h>

// The address that the module's import of dll!name currently leads to, or
// null when the module has no such import (names compared without case for
// the library, exactly for the routine).
void* ImportedAddress(HMODULE module, const char* dll, const char* name);
// Rewrites that entry; returns the previous address, or null when absent.
void* PatchImport(HMODULE module, const char* dll, const char* name, void* replacement);
// The same for an import by ordinal (DSOUND.dll's DirectSoundCreate is
// imported as ordinal 1).
void* PatchImportOrdinal(HMODULE module, const char* dll, WORD ordinal, void* replacement);
