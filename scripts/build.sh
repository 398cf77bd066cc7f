#!/usr/bin/env bash
# Configures and builds everything (modules, fakes, headless host, demo and
# tests) into ./build, and prepares the Wine prefix that runs them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
"$here/scripts/wine_prefix.sh" "$build"
