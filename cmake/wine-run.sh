#!/usr/bin/env bash
# Runs a Windows program under wine: the emulator of the windows preset.
# The prefix is $WINEPREFIX, or the one the test run made (the file named
# by ORVANE_WINE_PREFIX_FILE holds its path, and FILE.display the run's
# display, which wine's desktop is on).
set -euo pipefail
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
exec wine "$@"
