#!/usr/bin/env bash
# When scripts/fetch_library_sources.sh fetches: only for a library not yet
# unpacked, and only from a Debian mirror of the system's apt configuration;
# without one it stops and says so. No network.
#   library_sources_test.sh <repository> <scratch folder>
set -uo pipefail
fetch="$1/scripts/fetch_library_sources.sh"
scratch="$2/library-sources-test"
failed=0
rm -rf "$scratch" && mkdir -p "$scratch/apt/sources.list.d"

# An unpacked library is kept as it is, even with no mirror to fetch from.
mkdir -p "$scratch/present/pugixml/src" && echo "// kept" > "$scratch/present/pugixml/src/pugixml.cpp"
if APT_ETC="$scratch/apt" SYSTEM_SUITE=bookworm "$fetch" "$scratch/present" 2>"$scratch/err" &&
   [ "$(cat "$scratch/present/pugixml/src/pugixml.cpp")" = "// kept" ]; then
  echo "ok: an unpacked library is not fetched again"
else
  echo "FAIL: an unpacked library was fetched again or refused: $(cat "$scratch/err")"; failed=1
fi

# A missing library and no Debian mirror: a refusal in words, nothing unpacked.
echo "deb http://elsewhere.invalid/apt stable main" > "$scratch/apt/sources.list.d/x.list"
if APT_ETC="$scratch/apt" SYSTEM_SUITE=bookworm "$fetch" "$scratch/absent" 2>"$scratch/err"; then
  echo "FAIL: fetched without a Debian mirror"; failed=1
elif ! grep -q "no Debian archive for 'bookworm'" "$scratch/err" || [ -e "$scratch/absent/pugixml" ]; then
  echo "FAIL: expected a refusal naming the missing mirror: $(cat "$scratch/err")"; failed=1
else
  echo "ok: no mirror, no fetch"
fi
exit $failed
