#!/usr/bin/env bash
# The bash completion of orvane-merge, as bash runs it on Tab: each row is
# a command line (the cursor at its end) and the words it must offer; and
# every encoding name it offers is one the program takes.
#
# usage: completion_test.sh COMPLETION_FILE ORVANE_MERGE
set -uo pipefail
completion="$1"
program="$2"
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || {
  echo "completion_test: bash-completion is not installed (scripts/packages.txt lists it)" >&2
  exit 1
}
# shellcheck disable=SC1090
source "$completion"
# bash alone may change the options of a completion that is running.
compopt() { :; }
failures=0

# What Tab offers at the end of LINE, one word a line, sorted. bash splits
# the line into words at COMP_WORDBREAKS, "=" included, before the
# completion function sees it.
complete_line() {
  local line="$1"
  COMP_LINE="$line"
  COMP_POINT=${#line}
  # shellcheck disable=SC2207
  COMP_WORDS=($(sed 's/=/ = /g' <<<"$line"))
  [[ "$line" == *" " || "$line" == *"=" ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _orvane_merge orvane-merge "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
  local line="$1" expected="$2" got
  got="$(complete_line "$line" | tr '\n' ' ')"
  if [[ "$got" != "$expected" ]]; then
    echo "FAILED: '$line' offers '$got', not '$expected'" >&2
    failures=$((failures + 1))
  fi
}

# Names of encodings, after "=", after a space and after a prefix.
expect 'orvane-merge --encoding=cp9' 'cp932 cp936 cp949 cp950 '
expect 'orvane-merge --encoding cp9' 'cp932 cp936 cp949 cp950 '
expect 'orvane-merge --enc=shift' 'shift_jis '
expect 'orvane-merge -q --encoding=iso-8859-1' 'iso-8859-1 iso-8859-10 iso-8859-11 iso-8859-13 iso-8859-14 iso-8859-15 iso-8859-16 '
expect 'orvane-merge --encoding=au' 'auto '
expect 'orvane-merge --encoding=koi' 'koi8-r koi8-u '
# Options, long and short.
expect 'orvane-merge --ver' '--verbose --version '
expect 'orvane-merge --enc' '--encoding= '
expect 'orvane-merge page.txt --ch' '--check '
expect 'orvane-merge --version ' ''

# The files of the folder after -o, also at the end of a bundle.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
touch "$work/page.txt" "$work/table.txt"
cd "$work" || exit 1
expect 'orvane-merge -o ' 'page.txt table.txt '
expect 'orvane-merge -qo t' 'table.txt '
expect 'orvane-merge --output=p' 'page.txt '
expect 'orvane-merge --check p' 'page.txt '

# Every name offered for --encoding, all of them, is one the program takes.
mapfile -t names < <(complete_line 'orvane-merge --encoding=')
if ((${#names[@]} < 30)); then
  echo "FAILED: --encoding= offers only ${#names[@]} names: ${names[*]}" >&2
  failures=$((failures + 1))
fi
for name in "${names[@]}"; do
  if ! printf '' | LC_ALL=C "$program" --encoding="$name" >/dev/null; then
    echo "FAILED: the completion offers --encoding=$name, which orvane-merge refuses" >&2
    failures=$((failures + 1))
  fi
done

((failures == 0)) && echo "the completion offers what orvane-merge takes"
exit $((failures > 0))
