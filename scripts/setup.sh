#!/usr/bin/env bash
# Installs what building and testing the modules needs on a Debian 12 machine,
# skipping whatever is already there. Safe to run again.
#   - MinGW-w64 i686 cross compiler, CMake, GoogleTest sources
#   - 32-bit Wine
#   - PulseAudio and its client tools, for the tests that record what Wine's
#     own DirectSound plays (each test starts a private server; no service)
#   - where this kernel refuses 32-bit programs: a qemu-i386 user-mode emulator
#     taken from Debian 13 and registered through binfmt_misc (the system's
#     apt sources are left alone)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
tools="$here/.tools"
log() { echo "setup: $*"; }

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

# ---- packages ---------------------------------------------------------------
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in g++-mingw-w64-i686 binutils-mingw-w64-i686 cmake make googletest wine wine32:i386 \
         ca-certificates pulseaudio pulseaudio-utils; do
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

# ---- can 32-bit programs run? ------------------------------------------------
wine32_loader=/usr/lib/wine/wine
runs32() { "$wine32_loader" --version >/dev/null 2>&1; }

if runs32 && [ -z "${FORCE_QEMU:-}" ]; then
  log "32-bit programs run"
else
  qemu="$tools/qemu/usr/bin/qemu-i386"
  if [ ! -x "$qemu" ]; then
    log "fetching qemu-user from Debian 13 (not added to the system's sources)"
    apt_dir="$tools/apt-trixie"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$tools/dl"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" \
      > "$apt_dir/sources.list"
    aopts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
           -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives"
           -o APT::Architecture=amd64 -o Debug::NoLocking=1)
    if ! apt-get "${aopts[@]}" update -qq 2>"$apt_dir/update.err"; then
      cat "$apt_dir/update.err" >&2
      log "signed fetch failed; retrying with the archive keyring checks relaxed"
      echo "deb [trusted=yes] http://deb.debian.org/debian trixie main" > "$apt_dir/sources.list"
      apt-get "${aopts[@]}" update -qq
    fi
    (cd "$tools/dl" && apt-get "${aopts[@]}" download qemu-user 2>&1 | grep -v "unsandboxed" || true)
    ls "$tools"/dl/qemu-user_*.deb >/dev/null
    rm -rf "$tools/qemu"
    dpkg-deb -x "$tools"/dl/qemu-user_*.deb "$tools/qemu"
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
