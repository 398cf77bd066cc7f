#!/usr/bin/env bash
# Which Debian mirror scripts/fetch_qemu.sh takes from an apt configuration:
# the first one serving the system's own suite, in one-line or deb822 form,
# never a security, disabled, source-only or foreign entry. No network.
#   mirror_source_test.sh <repository> <scratch folder>
set -uo pipefail
fetch="$1/scripts/fetch_qemu.sh"
scratch="$2/mirror-source-test"
failed=0
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# case name | expected URI ("" = must refuse) | files as name=content, joined by "||"
cases=(
  "deb822 as Debian 12 images ship it|http://mirror-a.invalid/debian|sources.list.d/debian.sources=Types: deb
# a snapshot of the archive
URIs: http://mirror-a.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $keyring

Types: deb
URIs: http://mirror-a.invalid/debian-security
Suites: bookworm-security
Components: main"
  "security paragraph first|http://mirror-b.invalid/debian|sources.list.d/debian.sources=Types: deb
URIs: http://mirror-b.invalid/debian-security
Suites: bookworm-security
Components: main

Types: deb deb-src
URIs: http://mirror-b.invalid/debian/
Suites: bookworm
Components: main"
  "one-line with options and a trailing slash|https://mirror-c.invalid/debian|sources.list=# deb http://old.invalid/debian bookworm main
deb-src http://src.invalid/debian bookworm main
deb http://mirror-c.invalid/debian-security bookworm-security main
deb [ arch=amd64 signed-by=$keyring ] https://mirror-c.invalid/debian/ bookworm main contrib"
  "sources.list is read before sources.list.d|http://mirror-d.invalid/debian|sources.list=deb http://mirror-d.invalid/debian bookworm main||sources.list.d/other.list=deb http://mirror-e.invalid/debian bookworm main"
  "disabled paragraph, source-only paragraph, files apt does not read|http://mirror-f.invalid/debian|sources.list.d/a.sources=Types: deb
URIs: http://disabled.invalid/debian
Suites: bookworm
Enabled: no

Types: deb-src
URIs: http://src.invalid/debian
Suites: bookworm||sources.list.d/b.list.disabled=deb http://ignored.invalid/debian bookworm main||sources.list.d/c.list=deb http://mirror-f.invalid/debian bookworm main"
  "a folded URIs field|http://mirror-g.invalid/debian|sources.list.d/d.sources=Types: deb
URIs:
 http://mirror-g.invalid/debian
 http://mirror-h.invalid/debian
Suites: bookworm"
  "only other distributions' suites||sources.list.d/x.list=deb http://elsewhere.invalid/apt stable main||sources.list.d/y.sources=Types: deb
URIs: http://elsewhere.invalid/node
Suites: nodistro"
  "no configuration at all||"
)

for row in "${cases[@]}"; do
  name=${row%%|*}
  rest=${row#*|}
  want=${rest%%|*}
  files=${rest#*|}
  dir="$scratch/case"
  rm -rf "$dir" && mkdir -p "$dir/sources.list.d"
  if [ -n "$files" ]; then
    while [ -n "$files" ]; do
      entry=${files%%||*}
      if [ "$entry" = "$files" ]; then files=""; else files=${files#*||}; fi
      printf '%s\n' "${entry#*=}" > "$dir/${entry%%=*}"
    done
  fi
  got=$(APT_ETC="$dir" SYSTEM_SUITE=bookworm "$fetch" --source-line 2>"$scratch/err")
  status=$?
  if [ -z "$want" ]; then
    if [ $status -eq 0 ] || ! grep -q "no Debian archive for 'bookworm'" "$scratch/err"; then
      echo "FAIL: $name: expected a refusal, got status $status: $got $(cat "$scratch/err")"; failed=1
    else echo "ok: $name"; fi
  elif [ $status -ne 0 ] || [ "$got" != "deb [signed-by=$keyring] $want trixie main" ]; then
    echo "FAIL: $name: expected $want, got status $status: $got $(cat "$scratch/err")"; failed=1
  else echo "ok: $name"
  fi
done
exit $failed
