#!/usr/bin/env bash
# Whether this machine runs 32-bit x86 programs: some kernels are built
# without them, and there every 32-bit program, wine's 32-bit loader among
# them, fails with "Exec format error".
#   runs-32-bit.sh               exits 0 where they run, 1 where they do not
#   runs-32-bit.sh COMMAND...    runs COMMAND where they run; elsewhere says
#                                so in one line and exits 77, ctest's skip
#                                status for the tests that start through it
# ORVANE_NO_32_BIT=1 answers as a machine that cannot run them, to try that
# path on one that can.
set -euo pipefail
reason="this machine cannot run 32-bit programs"

runs_32_bit() {
  [[ "${ORVANE_NO_32_BIT:-}" != 1 ]] || return 1
  local folder status=0
  folder="$(mktemp -d)"
  # A folder whose programs do not run at all (mounted noexec) tells nothing.
  cp /bin/true "$folder/true"
  if ! "$folder/true"; then
    rm -rf "$folder"
    echo "runs-32-bit: programs in $folder do not run at all; set TMPDIR to a folder where they do" >&2
    exit 2
  fi
  # The smallest such program: a 32-bit ELF header, one segment, and
  # exit(32) through the 32-bit system call gate. It needs no library, so
  # it tells before the i386 C library is installed too.
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'`
    `'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'`
    `'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00'`
    `'\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\xb3\x20\x31\xc0\x40\xcd\x80' >"$folder/exit32"
  chmod +x "$folder/exit32"
  "$folder/exit32" 2>/dev/null || status=$?
  rm -rf "$folder"
  ((status == 32)) || return 1
  # The i386 C library's loader, where it is installed, runs too.
  if [[ -e /lib/ld-linux.so.2 ]] && ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    return 1
  fi
}

if (($# == 0)); then
  runs_32_bit
  exit
fi
if ! runs_32_bit; then
  echo "skipped: $reason"
  exit 77
fi
exec "$@"
