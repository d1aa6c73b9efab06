#!/usr/bin/env python3
"""orvane-converter --help and --version, as a user types them into a
terminal: the text on standard output in the user's language and status 0,
with no display at all, so that no window is even tried; any other command
line still goes to the window, and a failed write says so.

Usage: terminal_test.py ORVANE_CONVERTER VERSION [unittest arguments]
"""

import os
import subprocess
import sys
import unittest

CONVERTER = VERSION = None
ENGLISH = {'LC_ALL': 'C.UTF-8'}
JAPANESE = {'LANGUAGE': 'ja', 'LC_ALL': 'ja_JP.UTF-8'}
REPORT = ('Report bugs to: <https://orvane.net/converter/issues/>\n'
          'ORVANE Wiki Text Converter home page: <https://orvane.net/converter/>\n')


def run(arguments, settings, stdout=subprocess.PIPE):
    # No display, no window system: only the environment asked for.
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), **settings}
    if 'LSAN_OPTIONS' in os.environ:
        env['LSAN_OPTIONS'] = os.environ['LSAN_OPTIONS']
    return subprocess.run([CONVERTER, *arguments], env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=60)


class Terminal(unittest.TestCase):
    def test_help_and_version(self):
        # (arguments, environment, what stdout begins with, what it ends with)
        help_start = 'Usage: orvane-converter [QT-OPTION]...\n'
        version_start = f'orvane-converter {VERSION}\nCopyright (C) 2026'
        cases = [
            (['--help'], ENGLISH, help_start, REPORT),
            (['-h'], ENGLISH, help_start, REPORT),
            (['--version'], ENGLISH, version_start, 'There is NO WARRANTY, to the extent permitted by law.\n'),
            # The first one decides, as with GNU programs.
            (['--version', '--help'], ENGLISH, version_start, 'permitted by law.\n'),
            (['--help', '--version'], ENGLISH, help_start, REPORT),
            # Qt's own options may come first.
            (['-platform', 'xcb', '--help'], ENGLISH, help_start, REPORT),
            (['--help'], JAPANESE, '使い方: orvane-converter [QT-OPTION]...\nWiki ページの翻訳を',
             'バグの報告先: <https://orvane.net/converter/issues/>\n'
             'ORVANE WIKI テキスト変換機のホームページ: <https://orvane.net/converter/>\n'),
            (['--version'], JAPANESE, version_start, '法律で認められる範囲で、一切の保証はありません。\n'),
        ]
        for arguments, settings, start, end in cases:
            with self.subTest(arguments=arguments, language=settings.get('LANGUAGE', 'en')):
                result = run(arguments, settings)
                text = result.stdout.decode('utf-8')
                self.assertEqual((result.returncode, result.stderr.decode()), (0, ''))
                self.assertTrue(text.startswith(start), text)
                self.assertTrue(text.endswith(end), text)

    def test_anything_else_opens_the_window(self):
        # Without a display that fails as it always has: the options were not taken.
        for arguments in (['--', '--help'], ['--helpful'], ['-version']):
            with self.subTest(arguments=arguments):
                result = run(arguments, ENGLISH)
                self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                                 (1, b'', 'orvane-converter: cannot open a display: DISPLAY is not set\n'))

    def test_a_failed_write_is_said(self):
        with open('/dev/full', 'wb') as full:
            result = run(['--help'], ENGLISH, stdout=full)
        self.assertEqual((result.returncode, result.stderr.decode()),
                         (1, 'orvane-converter: write failed: No space left on device\n'))


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    CONVERTER, VERSION = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
