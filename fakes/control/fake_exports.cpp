/*
 * Finds a fake DLL's control exports by name among the modules already loaded in the process,
 * through GetModuleHandleA, so nothing here loads the fake or holds a reference to it.
 */
#include "fake_exports.h"

#include <cstdio>
#include <cstdlib>

namespace fakes {

FARPROC FakeExport(const char* dll, const char* name) {
    HMODULE fake = GetModuleHandleA(dll);
    FARPROC proc = fake ? GetProcAddress(fake, name) : nullptr;
    if (!proc) {
        std::fprintf(stderr, "headless host: the %s fake is not loaded (%s)\n", dll, name);
        std::abort();
    }
    return proc;
}

bool FakeLoaded(const char* dll, const char* probe) {
    HMODULE fake = GetModuleHandleA(dll);
    return fake && GetProcAddress(fake, probe);
}

}  // namespace fakes
