#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh builds: lintian finds no
# error, apt would install it, and the programs run from a throw-away root
# the package is unpacked into.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deb="${1:-$root/build/package/orvane-converter_1.0.0.1_amd64.deb}"
[[ -f "$deb" ]] || { echo "test-deb: no package at $deb (scripts/package.sh builds it)" >&2; exit 1; }

echo "== lintian"
# Warnings and notes are shown; an error fails the run.
report="$(lintian --tag-display-limit 0 "$deb" 2>/dev/null)" || true
[[ -z "$report" ]] || echo "$report"
if grep -q '^E:' <<<"$report"; then
  echo "test-deb: lintian reports errors" >&2
  exit 1
fi

echo "== fields"
[[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" == \
   "Package: orvane-converter Version: 1.0.0.1 Architecture: amd64 " ]]
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6'
[[ "$(dpkg-deb -f "$deb" Recommends)" == \
   "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic" ]]
# What apt would do on this system: every dependency resolvable.
apt-get install --simulate -qq "$deb" >/dev/null

echo "== unpacked"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"
usr="$unpacked/usr"
version="$("$usr/bin/orvane-merge" --version)"
[[ "${version%%$'\n'*}" == "orvane-merge 1.0.0.1" && "$version" == *"NO WARRANTY"* ]]
printf '<string id="st_lantern">\n  <text>Storm lantern</text>\n  防風ランタン\n</string>\n' >"$unpacked/page.txt"
"$usr/bin/orvane-merge" --check -o "$unpacked/table.txt" "$unpacked/page.txt"
diff <(printf '<string id="st_lantern">\n  <text>防風ランタン</text>\n</string>\n') "$unpacked/table.txt"
# Japanese messages, from the catalogue the package carries, found beside
# the unpacked programs; the warning's FILE:LINE: warning: stays as it is.
[[ -f "$usr/share/locale/ja/LC_MESSAGES/orvane.mo" ]]
expect_stderr() {
  local expected_status="$1" expected="$2" status=0 got
  shift 2
  got="$("$@" 2>&1 >"$unpacked/stdout" </dev/null)" || status=$?
  if [[ "$status" -ne "$expected_status" || "$got" != "$expected" ]]; then
    echo "test-deb: $* said (status $status): $got" >&2
    exit 1
  fi
}
expect_stderr 2 "orvane-merge: 不明なオプション '--frobnicate' です (--help を参照してください)" \
  env -i LC_ALL=ja_JP.UTF-8 "$usr/bin/orvane-merge" --frobnicate
printf '<text></text>\nHi\n' >"$unpacked/untranslatable.txt"
expect_stderr 0 "$unpacked/untranslatable.txt:1: warning: 2 行目の翻訳は適用されませんでした: この行には置き換えるテキストがありません" \
  env -i LANGUAGE=ja LC_ALL=C.UTF-8 "$usr/bin/orvane-merge" "$unpacked/untranslatable.txt"
expect_stderr 1 "orvane-converter: ディスプレイを開けません: DISPLAY が設定されていません" \
  env -i LC_ALL=ja_JP.UTF-8 "$usr/bin/orvane-converter"
expect_stderr 2 "orvane-merge: unknown option '--frobnicate' (see --help)" \
  env -i LC_ALL=C.UTF-8 "$usr/bin/orvane-merge" --frobnicate
version="$("$usr/bin/orvane-page" --version)"
[[ "${version%%$'\n'*}" == "orvane-page 1.0.0.1" && "$version" == *"NO WARRANTY"* ]]
printf '<string id="a">\n<text>Hi</text>\n</string>\n' >"$unpacked/eng.xml"
expect_stderr 0 "$unpacked/eng.xml: 1 項目: 引き継ぎ 0、変更 0、新規 1、削除 0、省略 0" \
  env -i LC_ALL=ja_JP.UTF-8 "$usr/bin/orvane-page" -o "$unpacked/eng-page.txt" "$unpacked/eng.xml"
# The bash completion, where bash-completion looks for it, offers what the
# unpacked program takes.
bash "$root/tests/cli/completion_test.sh" "$usr/share/bash-completion/completions/orvane-merge" \
  "$usr/bin/orvane-merge" >/dev/null
desktop-file-validate "$usr/share/applications/net.orvane.converter.desktop"
appstreamcli validate --no-net --no-color "$usr/share/metainfo/net.orvane.converter.metainfo.xml" >/dev/null
[[ "$(file -b --mime-type "$usr/share/net.orvane.converter/screenshots/dialog.png")" == image/png ]]
for page in {,ja/}man1/orvane-{merge,page,converter}; do
  LC_ALL=C.UTF-8 man -l "$usr/share/man/$page.1.gz" | grep -q 'orvane'
done
# The installed dialog, in a virtual X server.
python3 "$root/tests/dialog/screenshot.py" "$usr/bin/orvane-converter" "$unpacked/dialog.png" >/dev/null
echo "The package is good."
