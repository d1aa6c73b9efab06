#!/usr/bin/env python3
"""The message catalogues against the sources: every message xgettext finds
(the calls of Translate and TranslatePlural in the C++ and JavaScript files po/POTFILES lists:
the programs and the web page) is in each po/LANG.po,
translated, not fuzzy, with the same %1..%9 as its English; no catalogue keeps
a message the sources no longer have; and every source that calls Translate
is listed in po/POTFILES.

Usage: catalogue_test.py SOURCE_DIR
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'po'))
import extract  # noqa: E402  (po/extract.py)
from extract import listed_sources  # noqa: E402

SOURCE_FOLDERS = ('app', 'cli', 'core', 'platform', 'web')


def calling_sources(root):
    found = []
    for folder in SOURCE_FOLDERS:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(('.cpp', '.h', '.js')) and 'node_modules' not in dirpath:
                    path = os.path.join(dirpath, name)
                    with open(path, encoding='utf-8') as f:
                        if re.search(r'\bTranslate(?:Plural)?\s*\(', f.read()):
                            found.append(os.path.relpath(path, root))
    return sorted(found)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, LC_ALL='C.UTF-8'), **kwargs)


def main():
    root = sys.argv[1]
    failures = []
    listed = listed_sources(root)
    for path in calling_sources(root):
        if path not in listed:
            failures.append(f'{path} calls Translate but po/POTFILES does not list it')
    for path in listed:
        if not os.path.exists(os.path.join(root, path)):
            failures.append(f'po/POTFILES lists {path}, which does not exist')

    with open(os.path.join(root, 'po', 'LINGUAS'), encoding='utf-8') as f:
        languages = [line.strip() for line in f if line.strip() and not line.startswith('#')]
    with tempfile.TemporaryDirectory() as work:
        pot = os.path.join(work, 'orvane.pot')
        status, error = extract.extract(root, pot)
        if status != 0:
            failures.append(f'xgettext: {error}')
        for language in languages:
            po = os.path.join(root, 'po', f'{language}.po')
            # Every message of the sources is in the catalogue, translated.
            result = run(['msgcmp', po, pot])
            if result.returncode != 0:
                failures.append(f'po/{language}.po lacks messages of the sources:\n{result.stderr.strip()}')
            # No message the sources have dropped.
            result = run(['msgcmp', '--use-untranslated', pot, po])
            if result.returncode != 0:
                failures.append(f'po/{language}.po keeps messages the sources no longer have:\n'
                                f'{result.stderr.strip()}')
            # The catalogue as the sources' template sees it, with their
            # format flags: no fuzzy or untranslated entry, and each
            # translation has the numbers its English has.
            merged = os.path.join(work, f'{language}.po')
            result = run(['msgmerge', '--quiet', '--no-fuzzy-matching', '-o', merged, po, pot])
            if result.returncode != 0:
                failures.append(f'msgmerge po/{language}.po: {result.stderr.strip()}')
                continue
            for source in (po, merged):
                result = run(['msgfmt', '--check', '--statistics', '-o', os.devnull, source])
                counts = result.stderr.strip()
                if result.returncode != 0 or 'fuzzy' in counts or 'untranslated' in counts:
                    failures.append(f'po/{language}.po: {counts}')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
