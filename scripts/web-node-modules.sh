#!/usr/bin/env bash
# Installs the page tests' one npm dependency, puppeteer-core, as pinned in
# web/test/package-lock.json, into build/web-node/. No browser is
# downloaded: the tests drive Debian's chromium.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/web-node"
mkdir -p "$dir"
if cmp -s "$root/web/test/package-lock.json" "$dir/package-lock.json" && [[ -d "$dir/node_modules/puppeteer-core" ]]; then
  exit 0
fi
cp "$root/web/test/package.json" "$root/web/test/package-lock.json" "$dir/"
cd "$dir"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
