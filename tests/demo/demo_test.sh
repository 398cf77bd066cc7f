#!/usr/bin/env bash
# The demo as a newcomer meets it: its usage, one clear error for a folder
# without the modules, and a run that speaks in variable and event names.
#   demo_test.sh <build folder>     (Wine's environment set by CTest)
set -uo pipefail
build=$1
demo="$build/bin/demo.exe"
work="$build/demo-test"
rm -rf "$work" && mkdir -p "$work/empty"
cd "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The program's text output ends lines with CR LF.
run() { local out=$1 err=$2; shift 2; wine "$demo" "$@" >"$out.raw" 2>"$err.raw"; local s=$?
        tr -d '\r' <"$out.raw" >"$out"; tr -d '\r' <"$err.raw" >"$err"; return $s; }

run help.out help.err --help
status=$?
[ $status -eq 0 ] || fail "--help: exit status $status"
grep -q "^usage: demo.exe \[MODULE_FOLDER\]" help.out || fail "--help prints no usage: $(head -3 help.out)"
grep -q "===" help.out && fail "--help ran scenarios"

run bad.out bad.err "Z:$work/empty"
status=$?
[ $status -eq 2 ] || fail "missing modules: exit status $status, expected 2"
[ "$(wc -l <bad.err)" -eq 1 ] || fail "missing modules: expected one error line, got: $(cat bad.err)"
grep -q "no Varnek_Q7T2.dll in the module folder" bad.err || fail "missing modules: unclear error: $(cat bad.err)"
[ -s bad.out ] && fail "missing modules: scenarios ran: $(head -3 bad.out)"

mkdir run && cd run
run ../run.out ../run.err "Z:$build/bin"
status=$?
cd ..
[ $status -eq 0 ] || fail "demo run: exit status $status: $(grep '!!!' run.out)"
# What a reader must see by name, one line each.
for line in \
    '  script: "Sound lever" = 1' \
    '  sound: "Sound wind" Play, looping' \
    '  SimConnect: push "RECIP ENG STARTER TORQUE:1" = 0.75' \
    '  SimConnect: push "FUEL TANK LEFT AUX QUANTITY" = 120' \
    '  key event KEY_FUEL_SELECTOR_SET (0x101AA), value 1' \
    '  script: "RECIP ENG WASTEGATE POSITION:1" = -1000000' \
    '  host sends 0x1052D (no name), value 5, at 15 s' \
    '  0x1052D lies past the last id of the recorder'"'"'s name table (0x1052C): such an event is'; do
  grep -qxF "$line" run.out || fail "the demo's output lacks the line: $line"
done
if grep -nE "buffer [0-9]+|definition [0-9]+|key event 0x" run.out; then fail "numbers where names belong (above)"; fi
[ $failed -eq 0 ] && echo "ok: usage, one error for a wrong folder, names in the run"
exit $failed
