// keylog on large generated logs: `keylog --counts` against a plain program
// that only reads the same file and counts its line ends, each net of its
// start-up (the same program on an empty file); and keylog's peak memory
// once it has read a small and a large log.
#pragma once

#include <string>

namespace bench {

// Prints both tables; false when a program could not be started. The logs
// are written into `folder` and removed afterwards.
bool RunKeylogRows(const std::string& folder, bool quick);

}  // namespace bench
