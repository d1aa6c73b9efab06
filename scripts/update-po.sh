#!/usr/bin/env bash
# Brings the message catalogues up to date with the sources: writes the
# template build/po/orvane.pot from the files po/POTFILES lists and merges
# it into each po/LANG.po, where new messages arrive untranslated and
# changed ones fuzzy, for a translator to finish.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mkdir -p build/po
# The same extraction as tests/i18n/catalogue_test.py.
python3 po/extract.py . build/po/orvane.pot --add-location=file \
  --package-name=orvane --msgid-bugs-address=translation@orvane.net
while read -r language; do
  [[ -z "$language" || "$language" == \#* ]] && continue
  msgmerge --quiet --update --backup=none --no-wrap "po/$language.po" build/po/orvane.pot
  msgfmt --check --statistics -o /dev/null "po/$language.po"
done <po/LINGUAS
