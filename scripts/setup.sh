#!/usr/bin/env bash
# Installs what building and testing the modules needs on a Debian 12 machine,
# skipping whatever is already there. Safe to run again.
#   - MinGW-w64 i686 cross compiler, CMake, GoogleTest sources
#   - pandoc, which renders the panel author's guide as HTML for the package
#   - 32-bit Wine
#   - PulseAudio and its client tools, for the tests that record what Wine's
#     own DirectSound plays (each test starts a private server; no service)
#   - gcab, which makes the cabinet files of panelcheck's test aircraft
#   - the source of pugixml, panelcheck's XML parser, from Debian's source
#     packages through the system's own Debian mirror, verified with its
#     archive keyring (scripts/fetch_library_sources.sh), into build/third_party
#   - where this kernel refuses 32-bit programs (or FORCE_QEMU is set): a
#     qemu-i386 user-mode emulator taken from Debian 13 through the system's
#     own Debian mirror, verified with its archive keyring
#     (scripts/fetch_qemu.sh), and registered through binfmt_misc; the
#     system's apt sources are left alone
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
tools="$here/.tools"
log() { echo "setup: $*"; }

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

# ---- packages ---------------------------------------------------------------
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in g++-mingw-w64-i686 binutils-mingw-w64-i686 cmake make googletest nlohmann-json3-dev wine wine32:i386 \
         ca-certificates libxml2-utils pulseaudio pulseaudio-utils pandoc gcab; do
  have "$p" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  log "installing ${need[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
else
  log "packages present"
fi

# ---- library sources for the cross compiler ---------------------------------
"$here/scripts/fetch_library_sources.sh" "$here/build/third_party"

# ---- can 32-bit programs run? ------------------------------------------------
wine32_loader=/usr/lib/wine/wine
runs32() { "$wine32_loader" --version >/dev/null 2>&1; }

if runs32 && [ -z "${FORCE_QEMU:-}" ]; then
  log "32-bit programs run"
else
  qemu="$tools/qemu/usr/bin/qemu-i386"
  if [ ! -x "$qemu" ]; then
    log "fetching qemu-user from Debian 13 (not added to the system's sources)"
    "$here/scripts/fetch_qemu.sh" "$tools"
  fi
  bfm=/proc/sys/fs/binfmt_misc
  if [ ! -e "$bfm/register" ]; then
    $SUDO mount -t binfmt_misc binfmt_misc "$bfm"
  fi
  if [ -e "$bfm/qemu-i386" ] && ! grep -q "$qemu" "$bfm/qemu-i386"; then
    echo -1 | $SUDO tee "$bfm/qemu-i386" >/dev/null   # an older registration of another emulator
  fi
  if [ ! -e "$bfm/qemu-i386" ]; then
    log "registering $qemu for 32-bit x86 programs"
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:$qemu:F" | $SUDO tee "$bfm/register" >/dev/null
  fi
  runs32 || { log "32-bit programs still do not run"; exit 1; }
  log "32-bit programs run through qemu-i386"
fi
log "done"
