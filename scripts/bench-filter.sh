#!/usr/bin/env bash
# Times orvane-merge on a large page, in UTF-8 and in Shift_JIS, against
# `cat FILE > OUT`, a read/write loop (dd bs=1M) and the simplest merge
# (bench/floor_merge.cpp): runs in turn, a fresh OUT each run, with OUT on a
# disk and in memory; the medians of the paired ratios of wall and CPU time
# with their spread, and peak memory (see scripts/bench_filter.py).
# The page is generated, shaped like the game's tables (short lines, one
# "<text>" line in four), and, when the game's real tables are at hand
# (ORVANE_TABLES, by default ../shared/realdata beside the checkout), also
# built from them; nothing of them is kept.
# usage: scripts/bench-filter.sh [SIZE_MB] [RUNS]   (defaults: 200 11)
#   ORVANE_MERGE=PROGRAM   time another build of the filter
#   BENCH_PAGES="generated real"   BENCH_ENCODINGS="utf-8 cp932"
#   BENCH_OUT="disk memory"   where OUT is: a folder of the build tree, and /dev/shm
#   BENCH_O=1              also with -o OUT (synced before it replaces OUT)
#   BENCH_CORE=N           the core of the one-core runs (default: the last)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
size_mb="${1:-200}"
runs="${2:-11}"
tables="${ORVANE_TABLES:-$root/../shared/realdata}"

cd "$root"
cmake --preset release >/dev/null
targets=(make_page floor_merge)
[[ -z "${ORVANE_MERGE:-}" ]] && targets+=(orvane-merge)
cmake --build --preset release --target "${targets[@]}" >/dev/null
merge="${ORVANE_MERGE:-$root/build/release/cli/orvane-merge}"
floor="$root/build/release/bench/floor_merge"

# The page and OUT on the disk live in the build tree, never in a /tmp that
# may be memory.
work="$(mktemp -d "$root/build/release/bench-filter.XXXXXX")"
memory="$(mktemp -d /dev/shm/orvane-bench.XXXXXX)"
trap 'rm -rf "$work" "$memory"' EXIT
echo "OUT on disk: $(findmnt -no FSTYPE -T "$work" | head -1), in memory: $(findmnt -no FSTYPE -T "$memory" | head -1); $(nproc) cores"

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
      build/release/bench/make_page "$page" "$size_mb" "$encoding"
    fi
    for out in ${BENCH_OUT:-disk memory}; do
      folder="$work"
      [[ "$out" == memory ]] && folder="$memory"
      for flag in "" ${BENCH_O:+-o}; do
        echo "$size_mb MB $kind page, $encoding, OUT on $out${flag:+, -o OUT}:"
        python3 scripts/bench_filter.py "$merge" "$floor" "$page" "$encoding" "$runs" "$folder" $flag
      done
    done
    if [[ "${BENCH_SCRIPTS:-0}" == 1 && "$encoding" == utf-8 ]]; then
      start=$(date +%s%N)
      python3 bench/merge.py "$page" > "$work/out"
      echo "  python3 bench/merge.py: $((($(date +%s%N) - start) / 1000000)) ms"
    fi
    rm -f "$page"
  done
done
