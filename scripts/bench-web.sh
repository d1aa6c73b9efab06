#!/usr/bin/env bash
# Times the web page on generated pages of SIZE_MB each (default 10 and 50),
# or on a page FILE of one's own, in headless chromium: Open…, Execute, Copy
# and Save, and Execute and Save once the box is edited, each with the
# longest main-thread task it caused and the time until its outcome was
# drawn (web/test/bench_page.cjs).
# With --baseline REV, the page as it was at REV is timed beside it: a
# revision whose page web/make_site.py put together (the textarea page),
# run on today's WebAssembly module.
# usage: scripts/bench-web.sh [--baseline REV] [--runs N] [SIZE_MB|FILE...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
baseline=""
runs=3
while [[ $# -gt 0 ]]; do
  case "$1" in
    --baseline) baseline="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) break ;;
  esac
done
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10 50)

scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "${ORVANE_JOBS:-$(nproc)}"
export NODE_PATH="$root/build/web/npm/node_modules"
work=build/bench-web
mkdir -p "$work"

sites=("editor:build/web/site")
if [[ -n "$baseline" ]]; then
  rm -rf "$work/baseline-src" "$work/baseline-site"
  mkdir -p "$work/baseline-src"
  git archive "$baseline" web/page web/make_site.py | tar -x -C "$work/baseline-src"
  python3 "$work/baseline-src/web/make_site.py" --page "$work/baseline-src/web/page" \
    --module build/web/web/orvane.mjs --out "$work/baseline-site"
  sites+=("$baseline:$work/baseline-site")
fi

for size_mb in "${sizes[@]}"; do
  if [[ -f "$size_mb" ]]; then
    page="$size_mb"
  else
    page="$work/page-${size_mb}mb.txt"
    [[ -f "$page" ]] || python3 scripts/make-page.py "$page" "$size_mb" utf-8
  fi
  for site in "${sites[@]}"; do
    node web/test/bench_page.cjs "${site#*:}" "${site%%:*}" "$page" "$runs"
  done
done
