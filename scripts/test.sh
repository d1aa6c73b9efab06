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
# status is not 0 when any failed. The workflows run the longest first.
#   scripts/test.sh [WORKFLOW...]   (default: all of them)
# ORVANE_WORKFLOWS_AT_ONCE=N runs N at once (1 by default), so that one's
# tests waiting on wine or a browser leave the cores to another's build;
# each one's output then comes out whole when it ends, and stays in
# build/logs/WORKFLOW.log. Not on two cores: a build beside them there
# slows the real-window tests under wine past their waits.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# ORVANE_JOBS leaves cores to others on a shared machine.
jobs="${ORVANE_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs"

scripts/setup.sh test

workflows=("$@")
((${#workflows[@]} > 0)) || workflows=(debug asan windows windows32 web package fuzz)
at_once="${ORVANE_WORKFLOWS_AT_ONCE:-1}"
[[ "$at_once" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: ORVANE_WORKFLOWS_AT_ONCE must be a count, not '$at_once'" >&2; exit 2; }

# The order the workflows start in: the longest on two cores first.
queue=()
for workflow in asan windows32 windows debug web fuzz package; do
  [[ " ${workflows[*]} " == *" $workflow "* ]] && queue+=("$workflow")
done
for workflow in "${workflows[@]}"; do
  [[ " ${queue[*]} " == *" $workflow "* ]] || queue+=("$workflow")
done

run_workflow() {
  local workflow="$1"
  echo "== $workflow"
  if [[ "$workflow" == windows32 ]] && ! cmake/runs-32-bit.sh; then
    echo "$workflow: this machine cannot run 32-bit programs: the tests that run them are skipped"
  fi
  rm -f "build/$workflow/test-results.xml"
  cmake --workflow --preset "$workflow"
}

declare -A status_of=()
if ((at_once == 1)); then
  for workflow in "${queue[@]}"; do
    if run_workflow "$workflow"; then status_of[$workflow]=0; else status_of[$workflow]=1; fi
  done
else
  mkdir -p build/logs
  declare -A running=()
  finish_one() {
    local pid workflow status=0
    wait -n -p pid "${!running[@]}" || status=1
    workflow="${running[$pid]}"
    unset "running[$pid]"
    status_of[$workflow]=$status
    cat "build/logs/$workflow.log"
  }
  for workflow in "${queue[@]}"; do
    ((${#running[@]} < at_once)) || finish_one
    echo "-- $workflow starts (build/logs/$workflow.log)"
    run_workflow "$workflow" >"build/logs/$workflow.log" 2>&1 &
    running[$!]="$workflow"
  done
  while ((${#running[@]} > 0)); do finish_one; done
fi

status=0
ran=()
for workflow in "${workflows[@]}"; do
  ran+=("$workflow=${status_of[$workflow]}")
  ((status_of[$workflow] == 0)) || status=1
done
python3 scripts/test_summary.py "$root" "${ran[@]}"
exit "$status"
