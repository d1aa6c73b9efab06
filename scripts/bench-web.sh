#!/usr/bin/env bash
# Times the web page in headless chromium, step by step as a translator goes
# (web/test/bench_page.cjs: Open…, Execute, a warning clicked, scrolling by
# the scroll bar, the wheel, Page Down, Ctrl+End and the warnings' list,
# wrapped and not, Ctrl+A, Copy, Save, typing, Execute after it, a real
# Ctrl+V, Execute after it), each with the longest main-thread task it
# caused, the time until its outcome was drawn and the memory of all the
# browser's processes; below the paste, the same paste on a page that only
# reads it (web/test/paste_floor.html), its floor.
#
# Pages of SIZE_MB each (default 10, 50 and 100) are built from the game's
# real tables in TABLES (ORVANE_TABLES, by default ../shared/realdata beside the
# checkout), as scripts/bench-filter.sh
# builds them with scripts/make-real-page.py; --generated adds a generated
# page of each size (bench/make_page); a FILE is timed as it is.
# --busy keeps every core busy with other work meanwhile, as on a translator's
# machine that compiles or plays at the same time.
# With --baseline REV, the page of revision REV, built in a worktree of its
# own, is timed beside this one. Each page is walked through by the
# yardstick of memory too (web/test/bench_floor_memory.cjs), unless
# --no-floor.
# usage: scripts/bench-web.sh [--baseline REV] [--runs N] [--busy] [--generated]
#                             [--no-floor] [--tables DIR] [SIZE_MB|FILE...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
baseline=""
runs=3
busy=""
generated=""
floor=1
tables="${ORVANE_TABLES:-$root/../shared/realdata}"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --baseline) baseline="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --busy) busy=1; shift ;;
    --generated) generated=1; shift ;;
    --no-floor) floor=""; shift ;;
    --tables) tables="$2"; shift 2 ;;
    *) break ;;
  esac
done
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10 50 100)
jobs="${ORVANE_JOBS:-4}"

scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
export NODE_PATH="$root/build/web/npm/node_modules"
work=build/bench-web
mkdir -p "$work"

sites=("this:build/web/site")
if [[ -n "$baseline" ]]; then
  tree="$work/baseline-tree"
  git worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"
  git worktree add --detach "$tree" "$baseline" >/dev/null
  (cd "$tree" && cmake --preset web >/dev/null && cmake --build --preset web -j "$jobs" --target orvane_site >/dev/null)
  sites+=("$baseline:$tree/build/web/site")
fi

pages=()
for size_mb in "${sizes[@]}"; do
  if [[ -f "$size_mb" ]]; then
    pages+=("$size_mb")
    continue
  fi
  page="$work/real-${size_mb}mb.txt"
  [[ -f "$page" ]] || python3 scripts/make-real-page.py "$tables" "$page" "$size_mb"
  pages+=("$page")
  if [[ -n "$generated" ]]; then
    page="$work/generated-${size_mb}mb.txt"
    if [[ ! -f "$page" ]]; then
      cmake --preset release >/dev/null
      cmake --build --preset release --target make_page >/dev/null
      build/release/bench/make_page "$page" "$size_mb" utf-8
    fi
    pages+=("$page")
  fi
done

# Other work on every core, ended when the timing ends however it ends.
load=()
stop_load() { for pid in "${load[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop_load EXIT
if [[ -n "$busy" ]]; then
  for _ in $(seq "$(nproc)"); do
    timeout 3h python3 -c 'while True: sum(range(10000))' &
    load+=("$!")
  done
  echo "busy: $(nproc) processes of other work running"
fi

for page in "${pages[@]}"; do
  for site in "${sites[@]}"; do
    node web/test/bench_page.cjs "${site#*:}" "${site%%:*}" "$page" "$runs"
  done
  [[ -z "$floor" ]] || node web/test/bench_floor_memory.cjs build/web/web/orvane.mjs "$page" "$runs"
done
