#!/usr/bin/env bash
# Times "Execute" of orvane-converter.exe on a generated 10 MB page against
# setting the same result text, on the system's edit control under wine, in
# a Japanese locale, with the box's bytes in each of its code pages (932,
# the system's, and 65001, UTF-8): medians of RUNS runs each (5 by
# default). Then what each adds to the peak memory on pages of each of
# PEAK_MB megabytes ("10 50" by default), each figure in a process of its own.
#   scripts/bench-dialog-win32.sh [RUNS [PEAK_MB]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
runs="${1:-5}"
peak_mb="${2:-10 50}"
scripts/setup.sh
build=build/windows-bench
cmake --preset windows -B "$build" -DORVANE_BUILD_BENCH=ON -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_dialog_win32 -j "$(nproc)" >/dev/null

work="$(mktemp -d)"
trap 'cmake/wine-prefix.sh remove "$work/prefix"; rm -rf "$work"' EXIT
mkdir "$work/locales"
localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" >/dev/null 2>&1 || true
[[ -d "$work/locales/ja_JP.UTF-8" ]] || { echo "localedef could not make ja_JP.UTF-8" >&2; exit 1; }
cmake/wine-prefix.sh create "$work/prefix"
bench() {
  WINEPREFIX="$(cat "$work/prefix")" LOCPATH="$work/locales" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 \
    xvfb-run -a cmake/wine-run.sh "$build/bench/dialog_win32/bench_dialog_win32.exe" "$@"
}
for code_page in 932 65001; do
  bench "$runs" "--code_page=$code_page"
  for mb in $peak_mb; do
    bench "--peak_memory_mb=$mb" "--code_page=$code_page"
    bench "--peak_memory_mb=$mb" --set_text "--code_page=$code_page"
  done
done
