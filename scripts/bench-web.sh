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
cmake -DLOCK_DIR=web/test -DNODE_DIR=build/web/node -P cmake/npm-ci.cmake
mkdir -p build/bench-web
page="build/bench-web/page-${size_mb}mb.txt"
if [[ ! -f "$page" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target make_page >/dev/null
  build/release/bench/make_page "$page" "$size_mb" utf-8
fi
NODE_PATH="$root/build/web/node/node_modules" node web/test/bench_page.cjs build/web/site "$page" "$runs"
