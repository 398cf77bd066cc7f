// The test program numbers every call it and the fakes record, so that calls
// on different fakes can be put in order. A fake asks the program for the
// next number; outside such a program every call gets 0.
#pragma once

#include <windows.h>

#include <stdint.h>

inline uint32_t ProgramSequence() {
    typedef uint32_t (*NextProc)();
    static NextProc next =
        reinterpret_cast<NextProc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "HeadlessNextSequence")));
    return next ? next() : 0;
}
