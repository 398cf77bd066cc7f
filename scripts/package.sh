#!/usr/bin/env bash
# Builds the release modules and packs them for panel authors into
# dist/Varnek_Q7T2-<version>.zip, the version being the project's
# (CMakeLists.txt), with the tools, a plain-text start page and the guide as
# Markdown and HTML. The modules and tools packed are the stripped ones that
# the test suite loads (build/bin); their unstripped twins stay in
# build/unstripped.
#   PACKAGE_NO_BUILD=1  pack what build/ already holds (the package test does)
#   DIST_DIR=path       write the zip there instead of dist/
set -euo pipefail

# What goes into the package, as "path in the package=source": the source is
# a path in the repository, or in build/ for what the build makes (the
# stripped modules and tools, the guide rendered as HTML). Text files named
# *.txt get CR LF line ends, for Windows' plain text editors.
package_files=(
  README.txt=docs/README.txt
  Varnek_Q7T2.dll=build/bin/Varnek_Q7T2.dll
  Quillet.gau=build/bin/Quillet.gau
  soundcheck.exe=build/bin/soundcheck.exe
  keylog.exe=build/bin/keylog.exe
  panelcheck.exe=build/bin/panelcheck.exe
  CHANGELOG.md=CHANGELOG.md
  docs/panel-authors.md=docs/panel-authors.md
  docs/panel-authors.html=build/docs/panel-authors.html
  samples=samples
)

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
dist=${DIST_DIR:-$here/dist}
log() { echo "package: $*"; }

if [ -z "${PACKAGE_NO_BUILD:-}" ]; then
  "$here/scripts/build.sh" Varnek_Q7T2 Quillet soundcheck keylog panelcheck panel_guide_html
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
  packed=${entry%%=*}
  from=${entry#*=}
  source="$here/$from"
  target="$stage/$packed"
  if [ ! -e "$source" ]; then
    case "$from" in
      build/*) log "$from is missing: the build did not make it" ;;
      *) log "$from is missing from this checkout" ;;
    esac
    exit 1
  fi
  mkdir -p "$(dirname "$target")"
  case "$packed" in
    *.txt) sed 's/\r$//; s/$/\r/' "$source" > "$target" ;;
    *) cp -R "$source" "$target" ;;
  esac
done

mkdir -p "$dist"
zip="$dist/$name.zip"
rm -f "$zip"
# cmake's own archiver: no zip program needed, and the file order is fixed.
(cd "$build/package" && find "$name" -type f | LC_ALL=C sort > files.txt &&
 cmake -E tar cf "$zip" --format=zip --mtime=1980-01-01 --files-from=files.txt)
log "$zip"
