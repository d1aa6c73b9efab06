#!/usr/bin/env bash
# Runs a Windows program, 64-bit or 32-bit, under wine's 64-bit loader
# (wine64.sh): the emulator of the windows and windows32 presets.
# The prefix is $WINEPREFIX, or the one the test run made (the file named
# by ORVANE_WINE_PREFIX_FILE holds its path, and FILE.display the run's
# display, which wine's desktop is on).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine64.sh"
# Where 32-bit programs cannot run, wine's 64-bit loader may end a 32-bit
# one with status 0 and no output at all: such a run is refused instead,
# with the reason and ctest's skip status.
if [[ -f "${1:-}" ]]; then
  header="$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')"
  if [[ "$(head -c2 "$1")" == MZ && -n "$header" &&
    "$(od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' ')" == 014c ]]; then
    "$(dirname "${BASH_SOURCE[0]}")/runs-32-bit.sh" true || exit
  fi
fi
if [[ -z "${WINEPREFIX:-}" && -n "${ORVANE_WINE_PREFIX_FILE:-}" && -s "$ORVANE_WINE_PREFIX_FILE" ]]; then
  WINEPREFIX="$(cat "$ORVANE_WINE_PREFIX_FILE")"
  if [[ -s "$ORVANE_WINE_PREFIX_FILE.display" ]]; then
    DISPLAY="$(sed -n 1p "$ORVANE_WINE_PREFIX_FILE.display")"
    export DISPLAY
  fi
fi
if [[ -z "${WINEPREFIX:-}" ]]; then
  echo "wine-run: no WINEPREFIX; make one with cmake/wine-prefix.sh create FILE" >&2
  exit 2
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec "$wine64" "$@"
