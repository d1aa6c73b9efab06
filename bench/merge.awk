# The merge as a plain awk script, as a yardstick for orvane-merge's speed.
# Single-byte walk (run with LC_ALL=C). Usage: awk -f merge.awk PAGE > OUT
function trim_left(s) { sub(/^[ \t\n\v\f\r]+/, "", s); return s }
function delete_bytes(s, index0, count,   len) {
  len = length(s)
  if (index0 < 0) index0 = 0
  if (count < 0) count = 0
  if (index0 >= len) return s
  if (index0 + count > len) count = len - index0
  return substr(s, 1, index0) substr(s, index0 + count + 1)
}
function last_index(s, c,   i, at) {
  at = -1
  for (i = length(s); i >= 1; i--) if (substr(s, i, 1) == c) { at = i - 1; break }
  return at
}
function merge(line, translation,   work, gt, lt, old, out, at) {
  work = line
  gt = index(work, ">") - 1
  work = delete_bytes(work, gt - 5, 6)
  lt = last_index(work, "<")
  if (lt >= 0) work = delete_bytes(work, lt, 7)
  old = trim_left(work)
  if (old == "") return line
  out = ""
  while ((at = index(line, old)) > 0) {
    out = out substr(line, 1, at - 1) translation
    line = substr(line, at + length(old))
  }
  return out line
}
{ lines[NR] = $0 }
END {
  i = 1
  while (i <= NR) {
    current = lines[i]
    if (index(current, "<text>") > 0 && i < NR) {
      candidate = trim_left(lines[i + 1])
      if (substr(candidate, 1, 1) != "<") { current = merge(current, candidate); i++ }
    }
    printf "%s\n", current
    i++
  }
}
