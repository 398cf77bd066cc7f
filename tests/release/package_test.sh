#!/usr/bin/env bash
# Makes the package from this build with the README's command and checks it:
# named after the project's version, one top folder, the modules and tools
# byte for byte the ones the test programs load and small enough to ship, the
# author's files as they are in the repository, a start page with CR LF line
# ends, and the guide's HTML holding every heading, table and XML example of
# its Markdown, with every link inside it leading somewhere.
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
  "docs/panel-authors.html|$build/docs/panel-authors.html"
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

# The tools ship stripped, as the modules do: the debugging build is twice the size.
tool_limit=1500000
for tool in soundcheck.exe keylog.exe panelcheck.exe; do
  [ -f "$top/$tool" ] || continue
  size=$(stat -c %s "$top/$tool")
  if [ "$size" -gt "$tool_limit" ]; then fail "$tool has $size bytes, more than $tool_limit"
  else echo "ok: $tool, $size bytes"
  fi
done

# The start page, for Notepad: the text of docs/README.txt with every line
# ending in CR LF, the last one included.
start="$top/README.txt"
if [ ! -f "$start" ]; then
  fail "README.txt is not at the package's top"
else
  bare=$(LC_ALL=C grep -c -v $'\r$' "$start" || true)
  [ "$bare" = 0 ] || fail "README.txt has $bare lines that do not end with CR LF"
  [ "$(tail -c 2 "$start" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "README.txt does not end with CR LF"
  tr -d '\r' < "$start" | cmp -s - "$repo/docs/README.txt" || fail "README.txt's text differs from docs/README.txt"
  echo "ok: README.txt, CR LF"
fi

# The guide's HTML against its Markdown, read through an HTML parser.
html="$top/docs/panel-authors.html"
markdown="$repo/docs/panel-authors.md"
if [ -f "$html" ]; then
  xpath() { xmllint --html --xpath "$1" "$html" 2>/dev/null; }

  # Headings outside code blocks, in order: "level<TAB>text" (backticks dropped).
  awk '/^```/ { code = !code; next }
       !code && /^##?#?#?#?#? / { level = index($0, " ") - 1; text = substr($0, level + 2)
                             gsub(/`/, "", text); print level "\t" text }' "$markdown" > "$work/headings.txt"
  [ -s "$work/headings.txt" ] || fail "no heading found in the Markdown: the reading above is wrong"
  all_headings="//h1|//h2|//h3|//h4|//h5|//h6"
  html_count=$(xpath "count($all_headings)")
  [ "$html_count" = "$(wc -l < "$work/headings.txt")" ] ||
    fail "the HTML has $html_count headings, the Markdown $(wc -l < "$work/headings.txt")"
  i=0
  while IFS=$'\t' read -r level text; do
    i=$((i + 1))
    got=$(xpath "concat(local-name(($all_headings)[$i]), ' ', normalize-space(($all_headings)[$i]))")
    [ "$got" = "h$level $text" ] || fail "heading $i is '$got' in the HTML, 'h$level $text' in the Markdown"
  done < "$work/headings.txt"

  # Tables outside code blocks: "columns<TAB>rows<TAB>header cells, separated
  # by a unit separator" (backticks and asterisks dropped).
  awk '/^```/ { code = !code; next }
       function header(line,   n, cells, i, out, cell) {
         sub(/^\|/, "", line); sub(/\|[ \t]*$/, "", line)
         n = split(line, cells, "|"); out = ""
         for (i = 1; i <= n; i++) { cell = cells[i]; gsub(/[`*]/, "", cell)
           gsub(/^[ \t]+|[ \t]+$/, "", cell); out = out (i > 1 ? "\037" : "") cell }
         columns = n; return out }
       !code && table && /^\|/ { rows++; next }
       table { print columns "\t" rows "\t" cells; table = 0 }
       !code && next_is_rule && /^\|[ :|-]+\|[ \t]*$/ { cells = header(previous); rows = 0; table = 1; next_is_rule = 0; next }
       !code && /^\|/ { previous = $0; next_is_rule = 1; next }
       { next_is_rule = 0 }
       END { if (table) print columns "\t" rows "\t" cells }' "$markdown" > "$work/tables.txt"
  [ -s "$work/tables.txt" ] || fail "no table found in the Markdown: the reading above is wrong"
  html_tables=$(xpath "count(//table)")
  [ "$html_tables" = "$(wc -l < "$work/tables.txt")" ] ||
    fail "the HTML has $html_tables tables, the Markdown $(wc -l < "$work/tables.txt")"
  t=0
  while IFS=$'\t' read -r columns rows cells; do
    t=$((t + 1))
    table="(//table)[$t]"
    got=$(xpath "count($table/thead/tr/th)")
    [ "$got" = "$columns" ] || { fail "table $t has $got header cells in the HTML, $columns in the Markdown"; continue; }
    got=$(xpath "count($table/tbody/tr)")
    [ "$got" = "$rows" ] || fail "table $t has $got rows in the HTML, $rows in the Markdown"
    got=$(xpath "count($table/tbody/tr[count(td) != $columns])")
    [ "$got" = 0 ] || fail "table $t has $got rows in the HTML whose cells do not match its $columns columns"
    IFS=$'\037' read -r -a header <<< "$cells"
    for ((c = 1; c <= columns; c++)); do
      got=$(xpath "normalize-space($table/thead/tr/th[$c])")
      [ "$got" = "${header[c - 1]:-}" ] || fail "table $t, header cell $c is '$got' in the HTML, '${header[c - 1]:-}' in the Markdown"
    done
  done < "$work/tables.txt"

  # XML examples: each ```xml block, in order, is the text of an XML code
  # block of the HTML. The text is read through the HTML parser, so an
  # example whose tags were not escaped would lose them and differ here.
  rm -rf "$work/xml" && mkdir -p "$work/xml"
  awk -v dir="$work/xml" '/^```xml$/ { n++; inside = 1; next }
       inside && /^```$/ { inside = 0; next }
       inside { print > (dir "/" n ".xml") }' "$markdown"
  blocks=$(find "$work/xml" -name '*.xml' | wc -l)
  [ "$blocks" -gt 0 ] || fail "no XML example found in the Markdown: the reading above is wrong"
  html_blocks=$(xpath "count(//pre[@class='xml'])")
  [ "$html_blocks" = "$blocks" ] || fail "the HTML has $html_blocks XML examples, the Markdown $blocks"
  for ((b = 1; b <= blocks; b++)); do
    xpath "string((//pre[@class='xml'])[$b])" > "$work/xml/$b.html.txt"
    cmp -s "$work/xml/$b.xml" "$work/xml/$b.html.txt" ||
      fail "XML example $b differs in the HTML: $(diff "$work/xml/$b.xml" "$work/xml/$b.html.txt" | head -4 | tr '\n' ' ')"
  done

  # Every link to a place in the guide leads to an element of that id.
  grep -o 'href="#[^"]*"' "$html" | sed 's/^href="#//; s/"$//' | sort -u > "$work/anchors.txt"
  [ -s "$work/anchors.txt" ] || fail "the HTML has no link inside the guide"
  while IFS= read -r anchor; do
    grep -q "id=\"$anchor\"" "$html" || fail "the HTML links to #$anchor, which no element has as its id"
  done < "$work/anchors.txt"
  echo "ok: docs/panel-authors.html: $(wc -l < "$work/headings.txt") headings, $(wc -l < "$work/tables.txt") tables, $blocks XML examples, $(wc -l < "$work/anchors.txt") links inside"
fi
exit $failed
