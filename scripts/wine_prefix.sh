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
  # No Mono or Gecko: nothing here needs them, and their installers would ask.
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 </dev/null
fi
# Checked on every run: a prefix that a stray `wine` made first, or a
# creation cut short, would otherwise lack it and every window would fail.
if ! grep -q '^"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
  wineserver -w
fi
# The host installs SimConnect as a shared assembly; so do we, with our fake.
if [ -f "$build/sxs/SimConnect.dll" ]; then
  sxs="$WINEPREFIX/drive_c/windows/winsxs"
  name="x86_microsoft.flightsimulator.simconnect _67c7c14424d61b5b_10.0.60905.0_none_5c0a1e2f3b4d6a70"
  mkdir -p "$sxs/manifests" "$sxs/$name"
  cp "$build/sxs/SimConnect.assembly.manifest" "$sxs/manifests/$name.manifest"
  cp "$build/sxs/SimConnect.dll" "$sxs/$name/SimConnect.dll"
fi
