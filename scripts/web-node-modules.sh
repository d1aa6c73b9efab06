#!/usr/bin/env bash
# Installs the page's npm packages as pinned in web/package-lock.json into
# DIR/node_modules (default build/web/npm): the editor and esbuild that the
# build bundles the page with, puppeteer-core and axe-core for its tests. No
# browser is downloaded: the tests drive Debian's chromium.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build/web/npm}"
mkdir -p "$dir"
if cmp -s "$root/web/package-lock.json" "$dir/package-lock.json" && [[ -f "$dir/node_modules/.package-lock.json" ]]; then
  exit 0
fi
cp "$root/web/package.json" "$root/web/package-lock.json" "$dir/"
cd "$dir"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
