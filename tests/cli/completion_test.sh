#!/usr/bin/env bash
# The bash completion of orvane-merge or orvane-page, as bash runs it on
# Tab: each row is a command line (the cursor at its end) and the words it
# must offer; the options it offers are those --help lists; and every
# encoding name it offers after each option that takes one is a name the
# program takes there.
#
# usage: completion_test.sh COMPLETION_FILE PROGRAM
set -uo pipefail
completion="$1"
# By its path from anywhere: the test runs in a folder of its own.
program="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
name="$(basename "$program")"
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || {
  echo "completion_test: bash-completion is not installed (scripts/packages.txt lists it)" >&2
  exit 1
}
# shellcheck disable=SC1090
source "$completion"
# The function the file registered for the program: none is a failure.
function="$(complete -p "$name" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')"
if [[ -z "$function" ]]; then
  echo "FAILED: $completion registers no completion for $name" >&2
  exit 1
fi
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
  "$function" "$name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
touch "$work/page.txt" "$work/table.txt"
cd "$work" || exit 1

case "$name" in
  orvane-merge)
    encoding_options=(--encoding)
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
    expect 'orvane-merge -h ' ''
    # The files of the folder after -o, also at the end of a bundle.
    expect 'orvane-merge -o ' 'page.txt table.txt '
    expect 'orvane-merge -qo t' 'table.txt '
    expect 'orvane-merge --output=p' 'page.txt '
    expect 'orvane-merge --check p' 'page.txt '
    ;;
  orvane-page)
    encoding_options=(--encoding --english-encoding --translations-encoding --old-english-encoding)
    # The page's own encoding is named; a table's may be guessed.
    expect 'orvane-page --encoding=au' ''
    expect 'orvane-page --encoding=windows-125' 'windows-1250 windows-1251 windows-1252 windows-1253 windows-1254 windows-1255 windows-1256 windows-1257 windows-1258 '
    expect 'orvane-page --english-encoding=au' 'auto '
    expect 'orvane-page --translations-enc=utf' 'utf-8 '
    expect 'orvane-page --old-english-encoding cp93' 'cp932 cp936 '
    expect 'orvane-page --old-english-e=cp93' 'cp932 cp936 '
    # Tables and OUT are files, long names shortened as the program takes them.
    expect 'orvane-page --translations=t' 'table.txt '
    expect 'orvane-page --translations t' 'table.txt '
    expect 'orvane-page --old-english=p' 'page.txt '
    expect 'orvane-page --out=p' 'page.txt '
    expect 'orvane-page -qo t' 'table.txt '
    expect 'orvane-page -o ' 'page.txt table.txt '
    expect 'orvane-page ' 'page.txt table.txt '
    # Options: an ambiguous beginning offers each option it begins, and no
    # value after it, since the program refuses it.
    expect 'orvane-page --old' '--old-english-encoding= --old-english= '
    expect 'orvane-page --old=' ''
    expect 'orvane-page --tr' '--translations-encoding= --translations= '
    expect 'orvane-page --en' '--encoding= --english-encoding= '
    expect 'orvane-page eng.xml --ch' '--check '
    expect 'orvane-page --help ' ''
    ;;
  *)
    echo "completion_test: no rows for $name" >&2
    exit 2
    ;;
esac

# The options offered are those --help lists, no more and no fewer.
listed="$(LC_ALL=C "$program" --help | sed -n '/^Options:$/,/^$/p' | sed -n 's/^ \{1,\}\(-.*\)/\1/p' |
  sed 's/  .*//' | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort -u | tr '\n' ' ')"
offered="$(complete_line "$name -" | sed 's/=$//' | sort -u | tr '\n' ' ')"
if [[ -z "$listed" || "$offered" != "$listed" ]]; then
  echo "FAILED: '$name -' offers '$offered'; --help lists '$listed'" >&2
  failures=$((failures + 1))
fi

# Every name offered after each option that takes an encoding, all of
# them, is one the program takes there.
for option in "${encoding_options[@]}"; do
  mapfile -t names < <(complete_line "$name $option=")
  if ((${#names[@]} < 30)); then
    echo "FAILED: $option= offers only ${#names[@]} names: ${names[*]}" >&2
    failures=$((failures + 1))
  fi
  for encoding in "${names[@]}"; do
    if ! LC_ALL=C "$program" "$option=$encoding" --version >/dev/null 2>&1 </dev/null; then
      echo "FAILED: the completion offers $option=$encoding, which $name refuses" >&2
      failures=$((failures + 1))
    fi
  done
done

((failures == 0)) && echo "the completion offers what $name takes"
exit $((failures > 0))
