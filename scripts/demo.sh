#!/usr/bin/env bash
# Builds both modules into ./dist and runs the demo in the headless host.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/build.sh"
mkdir -p "$here/dist"
cp "$build/bin/Varnek_Q7T2.dll" "$here/dist/"
if [ -f "$build/bin/Quillet.gau" ]; then cp "$build/bin/Quillet.gau" "$here/dist/"; fi
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=dsound=n
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# The demo works in a scratch folder of its own (sound files, the key event log).
work="$build/demo-run"
rm -rf "$work" && mkdir -p "$work"
cd "$work"
wine "$build/bin/demo.exe" "$(winepath -w "$here/dist" 2>/dev/null)" </dev/null
