#!/usr/bin/env bash
# Makes the package from this build with the README's command and checks it:
# named after the project's version, one top folder, the modules byte for byte
# the ones the test programs load, and the author's files as they are in the
# repository.
#   package_test.sh <repository> <build folder>
set -euo pipefail
repo=$1
build=$2
work="$build/package-test"
rm -rf "$work" && mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

PACKAGE_NO_BUILD=1 DIST_DIR="$work/dist" "$repo/scripts/package.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "FAIL: no project version in the build"; exit 1; }
zips=("$work"/dist/*)
name="Varnek_Q7T2-$version"
if [ "${zips[*]}" != "$work/dist/$name.zip" ]; then
  echo "FAIL: expected only $name.zip, found: ${zips[*]}"
  exit 1
fi

mkdir -p "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$work/dist/$name.zip")
tops=$(ls -A "$work/unpacked")
[ "$tops" = "$name" ] || { echo "FAIL: the package's top level holds '$tops', not one folder $name"; exit 1; }
top="$work/unpacked/$name"

# packed path | the file it must equal
expected=(
  "Varnek_Q7T2.dll|$build/bin/Varnek_Q7T2.dll"
  "Quillet.gau|$build/bin/Quillet.gau"
  "soundcheck.exe|$build/bin/soundcheck.exe"
  "keylog.exe|$build/bin/keylog.exe"
  "panelcheck.exe|$build/bin/panelcheck.exe"
  "CHANGELOG.md|$repo/CHANGELOG.md"
  "docs/panel-authors.md|$repo/docs/panel-authors.md"
)
# Every sample, as it is in the repository.
while IFS= read -r f; do expected+=("$f|$repo/$f"); done < <(cd "$repo" && find samples -type f | sort)
[ -n "$(find "$repo/samples" -type f -name "*.xml" 2>/dev/null)" ] || fail "the repository holds no sample gauges"

for row in "${expected[@]}"; do
  packed=${row%%|*}
  source=${row#*|}
  if [ ! -f "$top/$packed" ]; then fail "$packed is not in the package"
  elif ! cmp -s "$top/$packed" "$source"; then fail "$packed differs from $source"
  else echo "ok: $packed"
  fi
done

grep -q "^## $version\b" "$top/CHANGELOG.md" || fail "CHANGELOG.md has no section for $version"
exit $failed
