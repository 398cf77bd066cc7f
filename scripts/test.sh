#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/build.sh"
. "$here/scripts/wine_session.sh"
cd "$build"
status=0
ctest --output-on-failure "$@" || status=$?
# The figures of the robustness and full-disk runs: CTest shows a passing
# test's output only in its log.
grep -h -E '^Robustness: |^[A-Za-z ]*robustness( \(|:)|^full disk:' Testing/Temporary/LastTest.log 2>/dev/null || true
exit "$status"
