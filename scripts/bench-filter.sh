#!/usr/bin/env bash
# Times orvane-merge on a large generated page shaped like the game's tables
# (short lines, one "<text>" line in four), in UTF-8 and in Shift_JIS, against
# `cat FILE > OUT`: runs in turn, a fresh OUT each run, the median of the
# paired ratios of wall and CPU time, and peak memory. Then the same on two
# cores, and with -o OUT.
# usage: scripts/bench-filter.sh [SIZE_MB] [RUNS]   (defaults: 200 11)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
size_mb="${1:-200}"
runs="${2:-11}"
work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target orvane-merge make_page >/dev/null
merge="$root/build/release/cli/orvane-merge"

for encoding in utf-8 cp932; do
  page="$work/page-$encoding.xml"
  build/release/bench/make_page "$page" "$size_mb" "$encoding"
  echo "$size_mb MB page, $encoding, all cores ($(nproc)):"
  python3 scripts/bench_filter.py "$merge" "$page" "$encoding" "$runs"
  echo "$size_mb MB page, $encoding, two cores:"
  python3 scripts/bench_filter.py "$merge" "$page" "$encoding" "$runs" --cores=0,1
  echo "$size_mb MB page, $encoding, -o OUT (synced before it replaces OUT):"
  python3 scripts/bench_filter.py "$merge" "$page" "$encoding" "$runs" -o
  if [[ "${BENCH_SCRIPTS:-0}" == 1 && "$encoding" == utf-8 ]]; then
    start=$(date +%s%N)
    python3 bench/merge.py "$page" > "$work/out"
    echo "  python3 bench/merge.py: $((($(date +%s%N) - start) / 1000000)) ms"
  fi
  rm -f "$page"
done
