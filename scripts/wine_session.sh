# Sourced by the scripts that run Windows programs under Wine: the build's
# Wine prefix, one wineserver for the whole session, and Wine's background
# services started now with no output of the caller's (started by a program
# whose output is read through a pipe, they would inherit that pipe and hold
# the reader until they exit). The wineserver is stopped when the script
# that sourced this exits. Expects $build.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
