#!/usr/bin/env bash
# Makes the Wine prefix inside the build tree (once), with the null graphics
# driver so that windows can be created without a display, and installs the
# recording SimConnect fake as the side-by-side assembly that the module's
# manifest names.
set -euo pipefail
build=$1
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine prefix: creating $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
  wineserver -w
fi
if [ -x "$build/sxs/install.sh" ]; then
  "$build/sxs/install.sh" "$WINEPREFIX"
fi
