#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang, ASan, UBSan) and fuzzes
# the merge for a bounded time, starting from fuzz/corpus with fuzz/merge.dict. Exits non-zero when
# an input crashes or breaks a check; the input is kept in build/fuzz/artifacts.
#
#   scripts/fuzz-short.sh            30 seconds
#   FUZZ_SECONDS=600 scripts/fuzz-short.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${FUZZ_SECONDS:-30}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# New inputs go to a work folder in the build tree; the seeds stay as they are.
work="build/fuzz/corpus-work"
artifacts="build/fuzz/artifacts"
mkdir -p "$work" "$artifacts"

echo "== fuzz: merge_fuzz for ${seconds}s"
build/fuzz/fuzz/merge_fuzz \
  -max_total_time="$seconds" \
  -max_len=4096 \
  -timeout=10 \
  -print_final_stats=1 \
  -dict=fuzz/merge.dict \
  -artifact_prefix="$artifacts/" \
  "$work" fuzz/corpus
