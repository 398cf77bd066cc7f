#!/usr/bin/env bash
# Fetches qemu-user from Debian 13 ("trixie") and unpacks it into
# <tools dir>/qemu, for kernels that refuse 32-bit programs. The package comes
# from the Debian mirror that this system's own apt configuration names, with
# the suite changed to trixie, and apt checks it against Debian's archive
# keyring. Nothing of the system's apt configuration or state is changed.
#   fetch_qemu.sh <tools dir>       fetch and unpack
#   fetch_qemu.sh --source-line     print the trixie source line it would use
# APT_ETC (default /etc/apt) and SYSTEM_SUITE (default: this system's
# codename) say where to look; the set-up tests point them at samples.
# ARCHIVE_KEYRING replaces Debian's keyring, to see a failed check stop it.
set -euo pipefail

keyring=${ARCHIVE_KEYRING:-/usr/share/keyrings/debian-archive-keyring.gpg}
apt_etc=${APT_ETC:-/etc/apt}
suite=${SYSTEM_SUITE:-$( . /etc/os-release && echo "${VERSION_CODENAME:-}")}
fail() { echo "fetch_qemu: $*" >&2; exit 1; }

. "$(dirname "$0")/debian_mirror.sh"

[ -n "$suite" ] || fail "cannot tell this system's Debian codename from /etc/os-release"
uri=$(mirror_uri)
[ -n "$uri" ] || fail "no Debian archive for '$suite' in $apt_etc/sources.list or $apt_etc/sources.list.d/; add the system's Debian mirror there first"
line="deb [signed-by=$keyring] $uri trixie main"
if [ "${1:-}" = "--source-line" ]; then
  echo "$line"
  exit 0
fi

tools=${1:?usage: fetch_qemu.sh <tools dir> | --source-line}
[ -f "$keyring" ] || fail "$keyring is missing (package debian-archive-keyring); it verifies what is fetched"
apt_dir="$tools/apt-trixie"
rm -rf "$apt_dir" "$tools/dl"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$tools/dl"
echo "$line" > "$apt_dir/sources.list"
aopts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
       -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives"
       -o APT::Architecture=amd64 -o Debug::NoLocking=1)
echo "fetch_qemu: $line"
# apt refuses an index whose signature does not verify against the keyring;
# without a verified index, the download below finds no package.
if ! apt-get "${aopts[@]}" update -qq; then
  fail "could not fetch a signed index of trixie from $uri (see above); 32-bit programs cannot run here without qemu-i386"
fi
# The package's checksum comes from the verified index. Downloading as root
# into a folder of ours: apt's unprivileged user need not reach it.
if ! (cd "$tools/dl" && apt-get "${aopts[@]}" -o APT::Sandbox::User=root download qemu-user); then
  fail "could not download qemu-user from $uri"
fi
debs=("$tools"/dl/qemu-user_*.deb)
[ -f "${debs[0]}" ] || fail "no qemu-user package was downloaded"
rm -rf "$tools/qemu"
dpkg-deb -x "${debs[0]}" "$tools/qemu"
[ -x "$tools/qemu/usr/bin/qemu-i386" ] || fail "the qemu-user package holds no usr/bin/qemu-i386"
echo "fetch_qemu: $tools/qemu/usr/bin/qemu-i386"
