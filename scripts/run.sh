#!/usr/bin/env bash
# Installs what building and opening the converter needs (setup.sh run),
# builds it (the run preset: release, without tests) and opens it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/setup.sh run
cmake --preset run >/dev/null
cmake --build --preset run

# A bare machine often has no locale at all; its text would then be ASCII
# only, and a Japanese page could not go into the box.
if [[ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]]; then
  export LANG=C.UTF-8
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display to open the converter's window on (DISPLAY and WAYLAND_DISPLAY are unset)."
  echo "Here is the command-line filter on a sample page instead:"
  echo
  build/run/cli/orvane-merge --encoding=utf-8 -v scripts/sample-page.txt
  exit 0
fi
exec build/run/app/orvane-converter
