#!/usr/bin/env bash
# Sets up, then runs every workflow preset: each configures, builds and runs
# its checks under ctest. debug: the format check and every suite, warnings
# as errors; asan: the same under the sanitizers; windows, windows32: the
# 64-bit and 32-bit programs cross-built and tested under wine, archives and
# installers included; web: the core's suites in WebAssembly under node and
# the page in headless chromium; package: the Debian package, then lintian
# and its programs unpacked; fuzz: a short fuzzing run. Where this machine
# cannot run 32-bit programs, windows32's tests that run them are skipped,
# saying so. A failed workflow does not stop the next; the end sums up each
# one's passed, failed and skipped tests (test_summary.py), and the exit
# status is not 0 when any failed.
#   scripts/test.sh [WORKFLOW...]   (default: all of them)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# ORVANE_JOBS leaves cores to others on a shared machine.
jobs="${ORVANE_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs"

scripts/setup.sh test

workflows=("$@")
((${#workflows[@]} > 0)) || workflows=(debug asan windows windows32 web package fuzz)
status=0
ran=()
for workflow in "${workflows[@]}"; do
  echo "== $workflow"
  if [[ "$workflow" == windows32 ]] && ! cmake/runs-32-bit.sh; then
    echo "$workflow: this machine cannot run 32-bit programs: the tests that run them are skipped"
  fi
  rm -f "build/$workflow/test-results.xml"
  if cmake --workflow --preset "$workflow"; then
    ran+=("$workflow=0")
  else
    ran+=("$workflow=1")
    status=1
  fi
done
python3 scripts/test_summary.py "$root" "${ran[@]}"
exit "$status"
