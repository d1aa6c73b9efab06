#!/usr/bin/env bash
# Sets up, builds and runs every test: the format check, the debug build
# (warnings are errors), the sanitizer build, the 64-bit and 32-bit Windows
# builds with their tests under wine (archives and installers included),
# the web page (the core's suites in WebAssembly under node, the page in
# headless chromium), the Debian package (lintian, then its programs run
# from the unpacked files), and a short fuzzing run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# ORVANE_JOBS leaves cores to others on a shared machine.
jobs="${ORVANE_JOBS:-$(nproc)}"

scripts/setup.sh

echo "== format"
# Every C++ file as clang-format (the committed .clang-format) writes it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

for preset in debug asan; do
  echo "== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done

# Both Windows architectures, each with its archive and installer.
for preset in windows windows32; do
  echo "== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test (under wine)"
  # One virtual X server for the run: wine's desktop takes the display of the
  # first program of its prefix, and the dialog tests need it.
  xvfb-run -a ctest --preset "$preset" -j "$jobs"
done

scripts/test-web.sh build/debug/cli/orvane-merge

echo "== package"
scripts/package.sh
scripts/test-deb.sh

echo "== fuzz"
scripts/fuzz-short.sh
echo "All tests passed."
