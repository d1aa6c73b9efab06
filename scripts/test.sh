#!/usr/bin/env bash
# Sets up, then runs every workflow preset: each configures, builds and runs
# its checks under ctest. debug: the format check and every suite, warnings
# as errors; asan: the same under the sanitizers; windows: the cross-built
# programs under wine; web: the core's suites in WebAssembly under node and
# the page in headless chromium; package: the Debian package, then lintian
# and its programs unpacked; fuzz: a short fuzzing run.
#   scripts/test.sh [WORKFLOW...]   (default: all of them)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

scripts/setup.sh

workflows=("$@")
((${#workflows[@]} > 0)) || workflows=(debug asan windows web package fuzz)
for workflow in "${workflows[@]}"; do
  echo "== $workflow"
  cmake --workflow --preset "$workflow"
done
echo "All tests passed."
