#!/usr/bin/env bash
# Installs from Debian's packages what packages.txt lists for a use:
#   setup.sh run    building the programs and opening the dialog (run.sh)
#   setup.sh [test] that and every workflow's build and checks (test.sh),
#                   wine32 only where this machine runs 32-bit programs,
#                   and the ja_JP.UTF-8 locale the message tests run in
# Does nothing when all are present already.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
use="${1:-test}"
case "$use" in
  run) uses=(run) ;;
  test) uses=(run test test-32-bit) ;;
  *)
    echo "usage: setup.sh [run|test]" >&2
    exit 2
    ;;
esac
if [[ "$use" == test ]] && ! "$here/../cmake/runs-32-bit.sh"; then
  # Nothing 32-bit would run; the 32-bit programs' tests are skipped.
  echo "setup: this machine cannot run 32-bit programs: wine32 is left out, and the tests that run 32-bit programs will be skipped"
  uses=(run test)
fi
mapfile -t wanted < <(awk -v uses=" ${uses[*]} " '!/^#/ && NF >= 2 && index(uses, " " $2 " ") { print $1 }' \
  "$here/packages.txt")
# What installed packages provide counts as installed too: a nodejs from
# elsewhere that carries npm, say, which Debian's npm would conflict with.
provided=" $(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
  sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//' | tr '\n' ' ') "
missing=()
for package in "${wanted[@]}"; do
  # A name without an architecture asks for this machine's (or "all"):
  # dpkg-query answers for every architecture a package is installed in.
  [[ "$package" == *:* ]] && only="" || only="$(dpkg --print-architecture)"
  installed="$(dpkg-query -W -f='${Architecture} ${Status}\n' "$package" 2>/dev/null |
    awk -v only="$only" '$2 $3 $4 == "installokinstalled" && (only == "" || $1 == only || $1 == "all")' || true)"
  [[ -n "$installed" || "$provided" == *" $package "* ]] || missing+=("$package")
done
as_root() {
  if [[ "$(id -u)" -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: $1 needs root, and neither root nor sudo is available" >&2
    exit 1
  fi
}

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # wine32 comes from the i386 architecture, which a fresh system lacks.
  for package in "${missing[@]}"; do
    architecture="${package##*:}"
    if [[ "$package" == *:* && "$architecture" != "$(dpkg --print-architecture)" ]] &&
      ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
      as_root dpkg --add-architecture "$architecture"
    fi
  done
  as_root apt-get update -qq
  as_root apt-get install -y -qq "${missing[@]}"
fi

# The Japanese locale the message tests run in. Listed in /etc/locale.gen
# too, so that a later locale-gen keeps it.
if [[ "$use" == test ]] && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "Generating the locale ja_JP.UTF-8"
  if [[ -f /etc/locale.gen ]] && ! grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
    if grep -qx '# *ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
      as_root sed -i 's/^# *ja_JP.UTF-8 UTF-8$/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
    else
      echo 'ja_JP.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    fi
  fi
  as_root localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
