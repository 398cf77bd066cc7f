# Sourced by the set-up scripts that fetch from Debian: finds this system's
# own Debian mirror in its apt configuration, so that nothing of ours names
# one. Needs $apt_etc (the apt configuration folder) and $suite (the suite to
# look for) set by the caller.

# Prints the first archive URI that serves $suite to .deb packages, from
# one-line .list files and deb822 .sources files, in apt's order of reading.
mirror_uri() {
  local files=()
  [ -f "$apt_etc/sources.list" ] && files+=("$apt_etc/sources.list")
  local f
  for f in "$apt_etc"/sources.list.d/*; do
    case "$f" in *.list|*.sources) [ -f "$f" ] && files+=("$f") ;; esac
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v suite="$suite" '
    function has(list, word,   n, i, parts) {
      n = split(list, parts, /[ \t]+/)
      for (i = 1; i <= n; i++) if (parts[i] == word) return 1
      return 0
    }
    function emit(uri) { if (uri != "" && uri !~ /^cdrom:/) { sub(/\/+$/, "", uri); print uri; found = 1; exit } }
    function paragraph_end() {
      if (types != "" && has(types, "deb") && has(suites, suite) && tolower(enabled) != "no") {
        split(uris, u, /[ \t]+/); emit(u[1])
      }
      types = uris = suites = enabled = ""; field = ""
    }
    FNR == 1 { if (deb822) paragraph_end(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 {
      if ($0 ~ /^#/) next
      if ($0 ~ /^[ \t]*$/) { paragraph_end(); next }
      if ($0 ~ /^[ \t]/) { value = $0; gsub(/^[ \t]+|[ \t]+$/, "", value)
                           if (field == "uris") uris = uris == "" ? value : uris " " value
                           else if (field == "suites") suites = suites " " value
                           else if (field == "types") types = types " " value
                           next }
      name = tolower($0); sub(/:.*/, "", name)
      value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
      field = name
      if (name == "types") types = value
      else if (name == "uris") uris = value
      else if (name == "suites") suites = value
      else if (name == "enabled") enabled = value
      next
    }
    {
      line = $0; sub(/#.*/, "", line)
      n = split(line, w, /[ \t]+/)
      i = 1; while (i <= n && w[i] == "") i++
      if (i > n || w[i] != "deb") next
      i++
      if (substr(w[i], 1, 1) == "[") { while (i <= n && w[i] !~ /\]$/) i++; i++ }
      if (i + 1 <= n && w[i + 1] == suite) emit(w[i])
    }
    END { if (!found && deb822) paragraph_end() }
  ' "${files[@]}"
}
