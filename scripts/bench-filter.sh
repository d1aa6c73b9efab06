#!/usr/bin/env bash
# Times orvane-merge on a large page, in UTF-8 and in Shift_JIS, against
# `cat FILE > OUT` and a read/write loop (dd): runs in turn, a fresh OUT each
# run, the medians of the paired ratios of wall and CPU time with their
# spread, and peak memory; on all cores, on one, on two, and with -o OUT.
# The page is generated, shaped like the game's tables (short lines, one
# "<text>" line in four), and, when the game's real tables are at hand
# (ORVANE_TABLES, by default ../shared/realdata beside the checkout), also
# built from them; nothing of them is kept.
# usage: scripts/bench-filter.sh [SIZE_MB] [RUNS]   (defaults: 200 11)
#   ORVANE_MERGE=PROGRAM   time another build of the filter
#   BENCH_PAGES="generated real"   BENCH_ENCODINGS="utf-8 cp932"
#   BENCH_CORES="all 0 0,1 -o"
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
size_mb="${1:-200}"
runs="${2:-11}"
tables="${ORVANE_TABLES:-$root/../shared/realdata}"
work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cd "$root"
if [[ -z "${ORVANE_MERGE:-}" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target orvane-merge >/dev/null
fi
merge="${ORVANE_MERGE:-$root/build/release/cli/orvane-merge}"

for kind in ${BENCH_PAGES:-generated real}; do
  if [[ "$kind" == real ]] && ! compgen -G "$tables/*_jpn_*.xml" >/dev/null; then
    echo "(no page from the real tables: $tables does not hold them)"
    continue
  fi
  for encoding in ${BENCH_ENCODINGS:-utf-8 cp932}; do
    page="$work/page-$encoding.xml"
    if [[ "$kind" == real ]]; then
      python3 scripts/make-real-page.py "$tables" "$page" "$size_mb" "$encoding"
    else
      python3 scripts/make-page.py "$page" "$size_mb" "$encoding"
    fi
    for cores in ${BENCH_CORES:-all 0 0,1 -o}; do
      case "$cores" in
      all) echo "$size_mb MB $kind page, $encoding, all cores ($(nproc)):"; flags=() ;;
      -o) echo "$size_mb MB $kind page, $encoding, -o OUT (synced before it replaces OUT):"; flags=(-o) ;;
      *) echo "$size_mb MB $kind page, $encoding, cores $cores:"; flags=("--cores=$cores") ;;
      esac
      python3 scripts/bench_filter.py "$merge" "$page" "$encoding" "$runs" "${flags[@]}"
    done
    if [[ "${BENCH_SCRIPTS:-0}" == 1 && "$encoding" == utf-8 ]]; then
      for yardstick in "awk -f bench/merge.awk" "python3 bench/merge.py"; do
        start=$(date +%s%N)
        LC_ALL=C $yardstick "$page" > "$work/out"
        echo "  $yardstick: $((($(date +%s%N) - start) / 1000000)) ms"
      done
    fi
    rm -f "$page"
  done
done
