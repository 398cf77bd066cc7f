// The host's main window, which the systems module looks for by its class
// when it is attached to the process.
#include "headless_host.h"

namespace headless {

static const char* const HostWindowClass = "FS98MAIN";

HWND CreateHostWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = HostWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when already registered
    return CreateWindowA(HostWindowClass, "headless host", 0, 0, 0, 10, 10, nullptr, nullptr,
                         windowClass.hInstance, nullptr);
}

void DestroyHostWindow(HWND window) {
    if (window) DestroyWindow(window);
    UnregisterClassA(HostWindowClass, GetModuleHandleA(nullptr));
}

}  // namespace headless
