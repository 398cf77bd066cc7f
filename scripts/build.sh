#!/usr/bin/env bash
# Configures and builds everything (modules, tools, fakes, headless host,
# demo and tests) into ./build, and prepares the Wine prefix that runs them.
#   build.sh TARGET...   builds only those targets, and no Wine prefix
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --target "$@" -j"$(nproc)"
  exit 0
fi
cmake --build "$build" -j"$(nproc)"
"$here/scripts/wine_prefix.sh" "$build"
