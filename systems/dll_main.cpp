// Library entry: remember the host's main window for the sound device. A
// missing window must never keep the module from loading.
#include "systems_module.h"

HWND HostWindow;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) HostWindow = FindWindowA("FS98MAIN", nullptr);
    return TRUE;
}
