#!/usr/bin/env bash
# Builds the web page and serves it on 127.0.0.1 until interrupted.
# usage: scripts/serve-web.sh [PORT]   (default 8080)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
port="${1:-8080}"

scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web --target orvane_site
echo "Open http://127.0.0.1:${port}/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
