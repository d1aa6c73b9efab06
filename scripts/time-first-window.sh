#!/usr/bin/env bash
# Times what a new user waits for: from a fresh clone of this repository to
# the converter's first window, through scripts/run.sh (which installs what
# is missing, builds the run preset and opens the dialog), on a virtual X
# server of its own. Prints the seconds; the clone is removed afterwards.
#   scripts/time-first-window.sh
# It needs git, Xvfb and xdotool besides what run.sh installs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
xvfb=
run=
cleanup() {
  [[ -z "$run" ]] || kill "$run" 2>/dev/null || true
  [[ -z "$xvfb" ]] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "time-first-window: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

start="$(date +%s.%N)"
git clone -q "$root" "$work/clone"
"$work/clone/scripts/run.sh" >"$work/run.log" 2>&1 &
run=$!
deadline=$((SECONDS + 1800))
until xdotool search --onlyvisible --name 'ORVANE' >/dev/null 2>&1; do
  if ! kill -0 "$run" 2>/dev/null || ((SECONDS > deadline)); then
    echo "time-first-window: no window came; run.sh said:" >&2
    tail -20 "$work/run.log" >&2
    exit 1
  fi
  sleep 0.2
done
end="$(date +%s.%N)"
awk -v start="$start" -v end="$end" 'BEGIN { printf "From a fresh clone to the first window: %.1f s\n", end - start }'
