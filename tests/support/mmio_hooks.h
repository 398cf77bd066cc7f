// Watches the module's calls into the Windows multimedia file functions by
// patching its import address table: every call is recorded with the path
// of the file it works on, handles are counted open and closed, and a test
// can make the calls on one file fail.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

struct MmioCall {
    std::string function;  // "mmioOpenA", "mmioDescend", ...
    std::string path;      // the file the handle was opened from
    HMMIO handle;          // the handle used or returned
    DWORD flags;           // the flags argument
    LONG argument;         // mmioRead: bytes asked; mmioSeek: offset; mmioDescend: id sought
    LONG result;           // the answer the module got
    uint32_t sequence;     // place among all calls the host and the fakes recorded
};

// Patches the module's imports from WINMM.dll and forgets earlier calls and
// failures; false when an import is missing.
bool HookMmio(HMODULE module);
const std::vector<MmioCall>& MmioCalls();
size_t CountMmio(const std::string& function);
size_t CountMmio(const std::string& function, const std::string& path);
void ClearMmioCalls();

// The nth next call (from 1) of `function` on the file `path` (mmioOpenA: of
// that path) answers `result` without doing its work, except mmioClose,
// which closes the file and then reports `result`.
void FailMmio(const std::string& function, const std::string& path, LONG result, int nth = 1);

// Handles opened and not yet closed; closes of handles never opened or
// already closed.
int OpenMmioHandles();
int BadMmioCloses();
