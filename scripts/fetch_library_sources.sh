#!/usr/bin/env bash
# Fetches the source of the C++ libraries that the cross compiler builds
# itself (Debian's -dev packages hold libraries for the build machine only)
# from Debian's source packages, and unpacks each into <folder>/<package>.
# The source index comes from the Debian mirror of this system's own apt
# configuration, for this system's suite, and apt checks it against Debian's
# archive keyring and each downloaded file against the index. Nothing of the
# system's apt configuration or state is changed. A library already unpacked
# is not fetched again.
#   fetch_library_sources.sh <folder>
# APT_ETC, SYSTEM_SUITE and ARCHIVE_KEYRING as for fetch_qemu.sh.
set -euo pipefail

# Source package and the file that shows it is unpacked.
libraries=(
  "pugixml src/pugixml.cpp"
)

keyring=${ARCHIVE_KEYRING:-/usr/share/keyrings/debian-archive-keyring.gpg}
apt_etc=${APT_ETC:-/etc/apt}
suite=${SYSTEM_SUITE:-$( . /etc/os-release && echo "${VERSION_CODENAME:-}")}
fail() { echo "fetch_library_sources: $*" >&2; exit 1; }
. "$(dirname "$0")/debian_mirror.sh"

target=${1:?usage: fetch_library_sources.sh <folder>}
missing=()
for entry in "${libraries[@]}"; do
  name=${entry%% *}
  [ -f "$target/$name/${entry#* }" ] || missing+=("$entry")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

[ -n "$suite" ] || fail "cannot tell this system's Debian codename from /etc/os-release"
uri=$(mirror_uri)
[ -n "$uri" ] || fail "no Debian archive for '$suite' in $apt_etc/sources.list or $apt_etc/sources.list.d/; add the system's Debian mirror there first"
[ -f "$keyring" ] || fail "$keyring is missing (package debian-archive-keyring); it verifies what is fetched"

apt_dir="$target/.apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/download"
cat > "$apt_dir/parts/debian-source.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: $keyring
EOF
aopts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
       -o Dir::State::Lists="$apt_dir/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
# apt refuses an index whose signature does not verify against the keyring;
# without a verified index, the download below finds no source package.
if ! apt-get "${aopts[@]}" update -qq; then
  fail "could not fetch a signed source index of $suite from $uri (see above)"
fi
for entry in "${missing[@]}"; do
  name=${entry%% *}
  echo "fetch_library_sources: $name from $uri $suite"
  rm -rf "$apt_dir/download" && mkdir -p "$apt_dir/download"
  (cd "$apt_dir/download" && apt-get "${aopts[@]}" -qq source --download-only "$name") ||
    fail "could not download the source of $name from $uri"
  origs=("$apt_dir"/download/"${name}"_*.orig.tar.*)
  [ -f "${origs[0]}" ] || fail "the source of $name holds no upstream archive"
  rm -rf "$target/$name" && mkdir -p "$target/$name"
  tar -xf "${origs[0]}" -C "$target/$name" --strip-components=1
  [ -f "$target/$name/${entry#* }" ] || fail "the source of $name holds no ${entry#* }"
done
rm -rf "$apt_dir"
