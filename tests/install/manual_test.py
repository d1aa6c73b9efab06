#!/usr/bin/env python3
"""The manual pages against the programs: every option --help lists is in
the OPTIONS section of each page, English and Japanese; each page has the
usual sections and formats without a warning from man.

Usage: manual_test.py MAN_DIR PROGRAM... [-- unittest arguments]
"""

import gzip
import os
import re
import subprocess
import sys
import unittest

SECTIONS = {
    '': ['NAME', 'SYNOPSIS', 'DESCRIPTION', 'OPTIONS', 'EXIT STATUS', 'EXAMPLES', 'REPORTING BUGS', 'SEE ALSO'],
    'ja': ['名前', '書式', '説明', 'オプション', '終了ステータス', '例', 'バグの報告', '関連項目'],
}


def sections(roff):
    """Section title -> its roff text, with roff's escaped hyphens plain and
    its font changes gone."""
    found = {}
    title = None
    for line in re.sub(r'\\f[BIRP]', '', roff.replace('\\-', '-')).splitlines():
        if line.startswith('.SH '):
            title = line[4:].strip().strip('"')
            found[title] = ''
        elif title is not None:
            found[title] += line + '\n'
    return found


def help_text(program):
    return subprocess.run([program, '--help'], capture_output=True, text=True, check=True,
                          env=dict(os.environ, LC_ALL='C.UTF-8')).stdout


def help_options(text):
    block = text.split('Options:\n', 1)[1].split('\n\n', 1)[0]
    options = set()
    for line in block.splitlines():
        # The option column ends where two spaces start its description.
        match = re.match(r'\s+(-\S.*?)(?:\s{2,}|$)', line)
        if match:
            options.update(re.findall(r'--?[A-Za-z][\w-]*', match.group(1)))
    return options


MAN_DIR = None
PROGRAMS = []


class ManualPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each command-line program's page describes every option its --help lists.
        cls.help_of = {os.path.basename(program) + '.1.gz': help_text(program) for program in PROGRAMS}
        cls.options_of = {page: help_options(text) for page, text in cls.help_of.items()}

    def pages(self, lang):
        folder = os.path.join(MAN_DIR, lang, 'man1')
        return [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.endswith('.1.gz')]

    def test_help_lists_the_options(self):
        self.assertTrue(self.options_of)
        for page, options in self.options_of.items():
            with self.subTest(program=page[:-len('.1.gz')]):
                # The dialog takes no file; the command-line programs do.
                expected = {'-h', '--help', '--version'}
                if page != 'orvane-converter.1.gz':
                    expected |= {'-o', '--output', '--encoding', '--check'}
                self.assertLessEqual(expected, options)

    def test_each_language_has_every_page(self):
        for lang in SECTIONS:
            with self.subTest(lang=lang):
                self.assertLessEqual({'orvane-converter.1.gz', *self.options_of},
                                     {os.path.basename(page) for page in self.pages(lang)})

    def test_pages_have_their_sections_and_describe_every_option(self):
        for lang, titles in SECTIONS.items():
            for path in self.pages(lang):
                with self.subTest(page=path):
                    found = sections(gzip.open(path, 'rt', encoding='utf-8').read())
                    self.assertEqual([t for t in titles if t not in found], [], 'missing sections')
                    described = found.get(titles[3], '')
                    self.assertEqual([option for option in sorted(self.options_of.get(os.path.basename(path), ()))
                                      if not re.search(r'(?<![\w-])' + re.escape(option) + r'(?![\w-])', described)],
                                     [], f'in --help but not under {titles[3]}')
                    self.assertIn('<text>', found.get(titles[5], ''), 'the examples show no page fragment')

    def test_help_and_page_say_where_to_report_bugs(self):
        # The help ends as GNU programs' does; the page gives the same addresses.
        for lang, titles in SECTIONS.items():
            for path in self.pages(lang):
                page = os.path.basename(path)
                if page not in self.help_of:
                    continue
                with self.subTest(page=path):
                    ending = re.search(r'\n\nReport bugs to: <(\S+)>\n.* home page: <(\S+)>\n\Z', self.help_of[page])
                    self.assertIsNotNone(ending, self.help_of[page])
                    said = sections(gzip.open(path, 'rt', encoding='utf-8').read()).get(titles[-2], '')
                    self.assertEqual([url for url in ending.groups() if url not in said], [])

    def test_man_formats_every_page_without_a_warning(self):
        for lang in SECTIONS:
            for path in self.pages(lang):
                with self.subTest(page=path):
                    result = subprocess.run(['man', '--warnings', '-E', 'UTF-8', '-l', '-Tutf8', '-Z', path],
                                            capture_output=True, text=True, env=dict(os.environ, LC_ALL='C.UTF-8'))
                    self.assertEqual((result.returncode, result.stderr.strip()), (0, ''))


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    # MAN_DIR PROGRAM... ; unittest's own arguments after "--".
    arguments = sys.argv[1:]
    ours = arguments[:arguments.index('--')] if '--' in arguments else arguments
    MAN_DIR, PROGRAMS = ours[0], ours[1:]
    unittest.main(argv=[sys.argv[0], *arguments[len(ours) + 1:]])
