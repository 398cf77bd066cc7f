#!/usr/bin/env bash
# Builds everything and runs the benchmark under Wine: every hot path of
# both modules against the host calls it must make. Prints a table; nothing
# in it passes or fails. `./scripts/bench.sh --quick` is the short run that
# CI makes to keep the benchmark working.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/build.sh"
. "$here/scripts/wine_session.sh"
export WINEDLLOVERRIDES=dsound=n
wine "$build/bin/bench.exe" "$@" </dev/null
