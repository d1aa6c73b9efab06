#!/usr/bin/env bash
# A private wine prefix for one test run, in a temporary folder:
#   wine-prefix.sh create FILE   makes it and writes its path into FILE
#   wine-prefix.sh remove FILE   stops its wine server and deletes it
# Made once per run (wineboot is slow), shared by every test of the run.
set -euo pipefail
action="$1"
file="$2"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
  create)
    if [[ -s "$file" && -d "$(cat "$file")" ]]; then
      WINEPREFIX="$(cat "$file")" wineserver -k 2>/dev/null || true
      rm -rf "$(cat "$file")"
    fi
    prefix="$(mktemp -d "${TMPDIR:-/tmp}/orvane-wine.XXXXXX")"
    WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
    echo "$prefix" >"$file"
    ;;
  remove)
    [[ -s "$file" ]] || exit 0
    prefix="$(cat "$file")"
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    case "$prefix" in "${TMPDIR:-/tmp}"/orvane-wine.*) rm -rf "$prefix" ;; esac
    rm -f "$file"
    ;;
  *)
    echo "usage: wine-prefix.sh create|remove FILE" >&2
    exit 2
    ;;
esac
