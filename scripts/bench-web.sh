#!/usr/bin/env bash
# Times "Execute" of the web page on a generated page of SIZE_MB (default 10)
# in headless chromium, next to setting the box to the same result text.
# usage: scripts/bench-web.sh [SIZE_MB] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
size_mb="${1:-10}"
runs="${2:-5}"

scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web

mkdir -p build/bench-web
page="build/bench-web/page-${size_mb}mb.txt"
[[ -f "$page" ]] || python3 scripts/make-page.py "$page" "$size_mb" utf-8
NODE_PATH="$root/build/web/npm/node_modules" node web/test/bench_page.cjs build/web/site "$page" "$runs"
