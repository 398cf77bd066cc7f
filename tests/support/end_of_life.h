// What a module must have given back once it has shut down: every sound
// buffer released exactly once and none written past its end, the sound
// device released, no SimConnect connection open, and, where the tests watch
// the file calls, every file closed once.
#pragma once

#include <string>
#include <vector>

struct EndOfLife {
    std::vector<std::string> leaks;   // something still held
    std::vector<std::string> faults;  // released too often, written past its end, closed twice
    bool Clean() const { return leaks.empty() && faults.empty(); }
};

EndOfLife CheckEndOfLife();
