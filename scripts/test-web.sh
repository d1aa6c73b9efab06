#!/usr/bin/env bash
# The web page's tests: the core's suites compiled to WebAssembly and run
# under node, then the built page in headless chromium. The page is checked
# against orvane-merge, given as $1 (default: the debug build's).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
orvane_merge="${1:-build/debug/cli/orvane-merge}"

echo "== web: build"
cmake --preset web >/dev/null
cmake --build --preset web -j "${ORVANE_JOBS:-$(nproc)}"
echo "== web: core suites under node"
ctest --preset web

echo "== web: the page's encoder under node"
node web/test/encoder_test.mjs
echo "== web: page in chromium"
NODE_PATH="$root/build/web/npm/node_modules" node web/test/page_test.cjs build/web/site "$orvane_merge"
