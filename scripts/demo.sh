#!/usr/bin/env bash
# Builds both modules into ./dist and runs the demo in the headless host.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/build.sh"
mkdir -p "$here/dist"
cp "$build/bin/Varnek_Q7T2.dll" "$here/dist/"
if [ -f "$build/bin/Quillet.gau" ]; then cp "$build/bin/Quillet.gau" "$here/dist/"; fi
. "$here/scripts/wine_session.sh"
export WINEDLLOVERRIDES=dsound=n
# The demo works in a scratch folder of its own (sound files, the key event log).
work="$build/demo-run"
rm -rf "$work" && mkdir -p "$work"
cd "$work"
wine "$build/bin/demo.exe" "$(winepath -w "$here/dist" 2>/dev/null)" </dev/null
