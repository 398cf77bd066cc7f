#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/build.sh"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# One wineserver for the whole run, and Wine's background services started
# now with no output of ours: started by a test, they would inherit its pipe
# and hold CTest until they exit.
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cd "$build"
status=0
ctest --output-on-failure "$@" || status=$?
# The figures of the robustness and full-disk runs: CTest shows a passing
# test's output only in its log.
grep -h -E '^Robustness: |^[A-Za-z ]*robustness( \(|:)|^full disk:' Testing/Temporary/LastTest.log 2>/dev/null || true
exit "$status"
