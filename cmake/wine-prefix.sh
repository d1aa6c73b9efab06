#!/usr/bin/env bash
# A private wine prefix for one test run, in a temporary folder:
#   wine-prefix.sh create FILE [--display] [--template DIR]
#                            makes it and writes its path into FILE
#   wine-prefix.sh remove FILE
#                            stops its wine server and deletes it
# Made once per run (wineboot is slow), shared by every test of the run.
# With --template, wineboot runs once for each version of wine into DIR,
# and each run's prefix is a copy of that: the builds of both architectures
# boot wine once between them.
# With --display the run gets a virtual X server of its own too, started
# before wine: wine's desktop takes the display of the first program of its
# prefix, and the dialog tests need that one. FILE.display holds its
# display and process id; wine-run.sh and the tests take DISPLAY from it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine64.sh"
action="$1"
file="$2"
shift 2
display=false
template=""
while (($# > 0)); do
  case "$1" in
    --display) display=true ;;
    --template) template="$2"; shift ;;
    *) echo "wine-prefix: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

boot() {
  WINEPREFIX="$1" "$wine64" wineboot.exe -i >/dev/null 2>&1
  WINEPREFIX="$1" "$wineserver64" -w
}

stop_display() {
  [[ -s "$file.display" ]] || return 0
  local pid
  pid="$(sed -n 2p "$file.display")"
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -f "$file.display"
}

case "$action" in
  create)
    if [[ -s "$file" && -d "$(cat "$file")" ]]; then
      WINEPREFIX="$(cat "$file")" "$wineserver64" -k 2>/dev/null || true
      rm -rf "$(cat "$file")"
    fi
    stop_display
    if $display; then
      # Xvfb picks a free display number and writes it to descriptor 3.
      number="$(mktemp)"
      Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$number" </dev/null >/dev/null 2>&1 &
      pid=$!
      for _ in $(seq 100); do
        [[ -s "$number" ]] && break
        kill -0 "$pid" 2>/dev/null || { echo "wine-prefix: Xvfb did not start" >&2; exit 1; }
        sleep 0.1
      done
      [[ -s "$number" ]] || { kill "$pid"; echo "wine-prefix: Xvfb gave no display" >&2; exit 1; }
      export DISPLAY=":$(tr -d '[:space:]' <"$number")"
      rm -f "$number"
      printf '%s\n%s\n' "$DISPLAY" "$pid" >"$file.display"
    fi
    prefix="$(mktemp -d "${TMPDIR:-/tmp}/orvane-wine.XXXXXX")"
    if [[ -n "$template" ]]; then
      mkdir -p "$template"
      # Another build's run may be making it at the same time.
      exec 9>"$template/lock"
      flock 9
      version="$("$wine64" --version)"
      if [[ "$(cat "$template/version" 2>/dev/null)" != "$version" ]]; then
        rm -rf "$template/version" "$template/prefix"
        mkdir "$template/prefix"
        boot "$template/prefix"
        echo "$version" >"$template/version"
      fi
      cp -a "$template/prefix/." "$prefix/"
      exec 9>&-
    else
      boot "$prefix"
    fi
    echo "$prefix" >"$file"
    ;;
  remove)
    if [[ -s "$file" ]]; then
      prefix="$(cat "$file")"
      WINEPREFIX="$prefix" "$wineserver64" -k 2>/dev/null || true
      case "$prefix" in "${TMPDIR:-/tmp}"/orvane-wine.*) rm -rf "$prefix" ;; esac
      rm -f "$file"
    fi
    stop_display
    ;;
  *)
    echo "usage: wine-prefix.sh create FILE [--display] [--template DIR] | remove FILE" >&2
    exit 2
    ;;
esac
