#!/usr/bin/env python3
"""The message catalogues against the sources: every message xgettext finds
(the calls of Translate and TranslatePlural in the C++ and JavaScript files po/POTFILES lists:
the programs and the web page) is in each po/LANG.po,
translated, not fuzzy, with the same %1..%9 as its English; no catalogue keeps
a message the sources no longer have; and every source that calls Translate
is listed in po/POTFILES.

Usage: catalogue_test.py SOURCE_DIR [unittest arguments]
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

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


ROOT = None


class Catalogues(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.pot = os.path.join(cls.work.name, 'orvane.pot')
        cls.extracted = extract.extract(ROOT, cls.pot)
        with open(os.path.join(ROOT, 'po', 'LINGUAS'), encoding='utf-8') as f:
            cls.languages = [line.strip() for line in f if line.strip() and not line.startswith('#')]

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_potfiles_lists_every_source_that_translates(self):
        listed = listed_sources(ROOT)
        self.assertEqual([path for path in calling_sources(ROOT) if path not in listed], [],
                         'these call Translate but po/POTFILES does not list them')

    def test_potfiles_lists_only_files_that_exist(self):
        self.assertEqual([path for path in listed_sources(ROOT) if not os.path.exists(os.path.join(ROOT, path))], [])

    def test_catalogues_translate_every_message_of_the_sources(self):
        status, error = self.extracted
        self.assertEqual(status, 0, f'xgettext: {error}')
        self.assertTrue(self.languages)
        for language in self.languages:
            with self.subTest(language=language):
                po = os.path.join(ROOT, 'po', f'{language}.po')
                # Every message of the sources is in the catalogue, translated.
                result = run(['msgcmp', po, self.pot])
                self.assertEqual(result.returncode, 0,
                                 f'po/{language}.po lacks messages of the sources:\n{result.stderr.strip()}')
                # No message the sources have dropped.
                result = run(['msgcmp', '--use-untranslated', self.pot, po])
                self.assertEqual(result.returncode, 0, f'po/{language}.po keeps messages the sources no longer '
                                 f'have:\n{result.stderr.strip()}')
                # The catalogue as the sources' template sees it, with their
                # format flags: no fuzzy or untranslated entry, and each
                # translation has the numbers its English has.
                merged = os.path.join(self.work.name, f'{language}.po')
                result = run(['msgmerge', '--quiet', '--no-fuzzy-matching', '-o', merged, po, self.pot])
                self.assertEqual(result.returncode, 0, f'msgmerge po/{language}.po: {result.stderr.strip()}')
                for source in (po, merged):
                    result = run(['msgfmt', '--check', '--statistics', '-o', os.devnull, source])
                    counts = result.stderr.strip()
                    self.assertEqual(result.returncode, 0, f'po/{language}.po: {counts}')
                    self.assertNotIn('fuzzy', counts, f'po/{language}.po')
                    self.assertNotIn('untranslated', counts, f'po/{language}.po')


if __name__ == '__main__':
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    ROOT = sys.argv[1]
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]])
