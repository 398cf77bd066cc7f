#!/usr/bin/env bash
# Builds everything and runs the benchmark under Wine: every hot path of
# both modules against the host calls it must make. Prints a table; nothing
# in it passes or fails. `./scripts/bench.sh --quick` is the short run that
# CI makes to keep the benchmark working.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/build.sh"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=dsound=n
# One wineserver for the run, and Wine's background services started now
# with no output of ours (they would hold a pipe to the caller open).
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine "$build/bin/bench.exe" "$@" </dev/null
