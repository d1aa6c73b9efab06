#!/usr/bin/env python3
"""orvane-page.exe under wine: an English table in windows-1251 and a
Japanese one in UTF-8 make a UTF-8 page that orvane-merge.exe folds back
into the Japanese table; a page in windows-1251 cannot hold Japanese, and
that failure leaves OUT as it was; OUT naming one of the tables is refused.

usage: page_win32_test.py ORVANE_PAGE_EXE ORVANE_MERGE_EXE WINE_RUN_SCRIPT [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import unittest


def table(texts):
    entries = ''.join(f'\t<string id="st_{k}">\r\n\t\t<text>{t}</text>\r\n\t</string>\r\n'
                      for k, t in enumerate(texts))
    return '<?xml version="1.0" encoding="windows-1251"?>\r\n<string_table>\r\n' + entries + '</string_table>\r\n'


PAGE_EXE = MERGE_EXE = WINE_RUN = None


class PageUnderWine(unittest.TestCase):
    def test_page_folds_back_and_a_failure_keeps_out(self):
        page_exe, merge_exe, wine_run = PAGE_EXE, MERGE_EXE, WINE_RUN
        failures = []
        with tempfile.TemporaryDirectory() as work:
            english = os.path.join(work, 'eng.xml')
            japanese = os.path.join(work, 'jpn.xml')
            page = os.path.join(work, 'page.txt')
            with open(english, 'wb') as f:
                f.write(table(['Sako TRG-42', '%c[d_cyan] \u2022 heavy\\n', 'Portable Dynamo']).encode('cp1251'))
            jpn = table(['Sako TRG-42', '%c[d_cyan] \u30fb \u91cd\u3044\\n', '\u30cf\u30f3\u30c9'])
            with open(japanese, 'wb') as f:
                f.write(jpn.encode('utf-8'))

            def run(program, *args, stdin=None):
                return subprocess.run([wine_run, program, *args], capture_output=True, timeout=60, stdin=stdin,
                                      env=dict(os.environ, LANGUAGE='en'))

            made = run(page_exe, english, '--translations=' + japanese, '-o', page)
            if made.returncode != 0 or b'3 entries: 2 carried, 0 changed, 1 new, 0 gone, 0 left out' not in made.stderr:
                failures.append(f'orvane-page.exe said ({made.returncode}) {made.stderr!r}')
            merged = run(merge_exe, '--encoding=utf-8', page)
            # A translation equal to its English counts as new; the page in
            # UTF-8 declares the encoding it is written in.
            if merged.stdout != jpn.replace('windows-1251', 'UTF-8').encode('utf-8'):
                failures.append(f'the page folded back is {merged.stdout!r}')
            with open(page, 'wb') as f:
                f.write(b'precious')
            refused = run(page_exe, english, '--translations=' + japanese, '--encoding=windows-1251', '-o', page)
            if refused.returncode != 2 or b'windows-1251 lacks' not in refused.stderr:
                failures.append(f'a windows-1251 page of Japanese gave ({refused.returncode}) {refused.stderr!r}')
            with open(page, 'rb') as f:
                if f.read() != b'precious':
                    failures.append('the failed run changed OUT')
            # OUT naming a table, in another case or by its drive path, is
            # refused: the table stays as it was.
            for out, table_name in [(os.path.join(work, 'JPN.XML'), 'jpn.xml'),
                                    ('Z:' + english.replace('/', '\\'), 'eng.xml'),
                                    (os.path.join(work, '.', 'Jpn.xml'), 'jpn.xml')]:
                over = run(page_exe, english, '--translations=' + japanese, '-o', out)
                if over.returncode != 2 or b'the page would replace the table' not in over.stderr \
                        or table_name.encode() not in over.stderr:
                    failures.append(f'-o {out} gave ({over.returncode}) {over.stderr!r}')
            # The same file read as standard input is a table too.
            for args in [['-', '--translations=' + japanese, '-o', english],
                         [japanese, '--translations=-', '-o', os.path.join(work, '.', 'ENG.xml')]]:
                with open(english, 'rb') as table_on_stdin:
                    over = run(page_exe, *args, stdin=table_on_stdin)
                if over.returncode != 2 or b'the page would replace the table <stdin>' not in over.stderr:
                    failures.append(f'{args} with the English table on standard input gave ({over.returncode}) '
                                    f'{over.stderr!r}')
            with open(english, 'rb') as f:
                if f.read() != table(['Sako TRG-42', '%c[d_cyan] \u2022 heavy\\n', 'Portable Dynamo']).encode('cp1251'):
                    failures.append('a run with -o naming the English table on standard input changed it')
            with open(japanese, 'rb') as f:
                if f.read() != jpn.encode('utf-8'):
                    failures.append('a run with -o naming the translations changed them')
            if sorted(os.listdir(work)) != ['eng.xml', 'jpn.xml', 'page.txt']:
                failures.append(f'the folder holds {sorted(os.listdir(work))}')
        # Every check of the run is reported together.
        self.assertEqual(failures, [])


if __name__ == '__main__':
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    PAGE_EXE, MERGE_EXE, WINE_RUN = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
