#!/usr/bin/env bash
# Times orvane-merge on a large generated page (UTF-8 and Shift_JIS) into a
# file, next to `cat FILE > OUT` and plain awk and Python versions of the merge.
# usage: scripts/bench-filter.sh [SIZE_MB] [RUNS]   (defaults: 200 3)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
size_mb="${1:-200}"
runs="${2:-3}"
work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target orvane-merge >/dev/null
merge="$root/build/release/cli/orvane-merge"

python3 scripts/make-page.py "$work/page-utf8.xml" "$size_mb" utf-8
python3 scripts/make-page.py "$work/page-cp932.xml" "$size_mb" cp932

# Best wall time of $runs runs, in milliseconds.
best_ms() {
  local best=""
  for ((i = 0; i < runs; i++)); do
    local start end
    # Each run starts with no dirty pages left by the one before, which would
    # otherwise slow its writes down.
    sync
    start=$(date +%s%N)
    bash -c "$1" >/dev/null
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    if [[ -z "$best" || "$ms" -lt "$best" ]]; then best="$ms"; fi
    rm -f "$work/out"
  done
  echo "$best"
}

report() {
  local label="$1" ms="$2" base="$3"
  printf '  %-34s %7d ms  %5.2fx cat\n' "$label" "$ms" "$(awk -v a="$ms" -v b="$base" 'BEGIN { print a / b }')"
}

for encoding in utf-8 cp932; do
  page="$work/page-${encoding/utf-8/utf8}.xml"
  echo "$size_mb MB page, $encoding:"
  cat_ms=$(best_ms "cat '$page' > '$work/out'")
  report "cat FILE > OUT" "$cat_ms" "$cat_ms"
  report "orvane-merge FILE > OUT" "$(best_ms "'$merge' --encoding=$encoding -q '$page' > '$work/out'")" "$cat_ms"
  report "orvane-merge -o OUT FILE" "$(best_ms "'$merge' --encoding=$encoding -q -o '$work/out' '$page'")" "$cat_ms"
  if [[ "${BENCH_SCRIPTS:-1}" == 1 && "$encoding" == utf-8 ]]; then
    report "awk -f bench/merge.awk" "$(best_ms "LC_ALL=C awk -f bench/merge.awk '$page' > '$work/out'")" "$cat_ms"
    report "python3 bench/merge.py" "$(best_ms "python3 bench/merge.py '$page' > '$work/out'")" "$cat_ms"
  fi
done
