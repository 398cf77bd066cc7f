#!/usr/bin/env bash
# Builds the release modules and packs them for panel authors into
# dist/Varnek_Q7T2-<version>.zip, the version being the project's
# (CMakeLists.txt). The modules packed are the stripped ones that the test
# suite loads (build/bin); their unstripped twins stay in build/unstripped.
#   PACKAGE_NO_BUILD=1  pack what build/ already holds (the package test does)
#   DIST_DIR=path       write the zip there instead of dist/
set -euo pipefail

# What goes into the package. Files from build/bin/ land at the package's top;
# every other file or folder keeps its path in the repository.
package_files=(
  build/bin/Varnek_Q7T2.dll
  build/bin/Quillet.gau
  build/bin/soundcheck.exe
  build/bin/keylog.exe
  build/bin/panelcheck.exe
  CHANGELOG.md
  docs/panel-authors.md
  samples
)

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
dist=${DIST_DIR:-$here/dist}
log() { echo "package: $*"; }

if [ -z "${PACKAGE_NO_BUILD:-}" ]; then
  "$here/scripts/setup.sh"
  cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" >/dev/null
  cmake --build "$build" --target Varnek_Q7T2 Quillet soundcheck keylog panelcheck -j"$(nproc)"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ -z "$version" ]; then
  log "no project version in $build/CMakeCache.txt; configure the build first"
  exit 1
fi
name="Varnek_Q7T2-$version"
stage="$build/package/$name"
rm -rf "$build/package" && mkdir -p "$stage"

for entry in "${package_files[@]}"; do
  source="$here/$entry"
  case "$entry" in
    build/bin/*) target="$stage/$(basename "$entry")" ;;
    *) target="$stage/$entry" ;;
  esac
  if [ ! -e "$source" ]; then
    case "$entry" in
      build/*) log "$entry is missing: the build did not make it" ;;
      *) log "$entry is missing from this checkout" ;;
    esac
    exit 1
  fi
  mkdir -p "$(dirname "$target")"
  cp -R "$source" "$target"
done

mkdir -p "$dist"
zip="$dist/$name.zip"
rm -f "$zip"
# cmake's own archiver: no zip program needed, and the file order is fixed.
(cd "$build/package" && find "$name" -type f | LC_ALL=C sort > files.txt &&
 cmake -E tar cf "$zip" --format=zip --mtime=1980-01-01 --files-from=files.txt)
log "$zip"
