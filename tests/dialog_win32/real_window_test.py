#!/usr/bin/env python3
"""orvane-converter.exe in a real window under wine: openbox on the run's X
display, keys from xdotool, the clipboard through xclip, and the system code
page set by the locale wine starts in.

In a Japanese locale (code page 932) a pasted page whose Japanese has
Shift_JIS trail bytes in the ASCII range (0x5C among them) is merged, and
what Ctrl+A and Ctrl+C copy out is compared with the expected merge; a row
where the Shift_JIS and UTF-8 merges differ gives the Shift_JIS one, since
it fits the code page; the weapons page holding "•", which code page 932
cannot hold, is merged in UTF-8 and copies out as the Linux dialog's does
(tests/dialog_suite/real_window.py holds both to one text); Enter twice, 1 ms
apart, on a page with a blank line after each entry merges it once; a long
page shows the wait cursor over the window while it merges; Ctrl+Z brings
the page back, a second one the merge, and after typing Ctrl+Z takes back
the typing alone; F1 opens the help box named for the program. Each page
pasted is copied out before Execute until the box holds it.
In an English locale (code page 1252) the Japanese page, the row and the
weapons page are merged in UTF-8, and the rest goes as in Japanese.

usage: real_window_test.py CONVERTER_EXE WINE_RUN_SCRIPT [unittest arguments]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'dialog_suite'))
import real_window  # noqa: E402
from real_window import check_equal, wait_for  # noqa: E402

CAPTION = 'ORVANE WIKI テキスト変換機'
# Each of these has a second byte in the ASCII range in code page 932:
# 0x5C for ソ 表 能 十 予, 'e' 'L' 'X' 'g' for テキスト.
JAPANESE = 'ソ表能十予テキスト'


class Session(real_window.Session):
    def __init__(self, work, wine_run):
        super().__init__(dict(os.environ, LOCPATH=os.path.join(work, 'locales'),
                              **real_window.still_wait_cursor_environment(os.path.join(work, 'icons'))))
        self.wine_run = wine_run

    def make_locales(self, names):
        # Generated here, so that the test needs no locale installed on the system.
        os.makedirs(self.env['LOCPATH'])
        for name in names:
            language, charset = name.split('.')
            subprocess.run(['localedef', '-i', language, '-f', charset, os.path.join(self.env['LOCPATH'], name)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            if not os.path.isdir(os.path.join(self.env['LOCPATH'], name)):
                raise RuntimeError(f'localedef could not make {name}')


def open_converter(session, program, locale, stderr=subprocess.DEVNULL, **environment):
    env = dict(session.env, LC_ALL=locale, LANG=locale, **environment)
    converter = session.start([session.wine_run, program], env=env, stderr=stderr)
    window = wait_for(lambda: session.windows('^ORVANE WIKI'), 60, 'the converter window')[0]
    name = session.output(['xdotool', 'getwindowname', window])
    if name != CAPTION:
        raise AssertionError(f'caption is {name!r}')
    session.activate(window)
    return converter, window


def close_converter(session, converter):
    session.key('Escape')
    wait_for(lambda: converter.poll() is not None, 60, 'the converter to end after Esc')
    if converter.returncode != 0:
        raise RuntimeError(f'the converter exited with {converter.returncode}')


# The closing tag is taken as the seven bytes from the last "<": two
# characters of Shift_JIS, two and a third of UTF-8, so the merges part.
ODD_ROW = '<text>本 <アア本\nyxx'
ODD_ROW_SHIFT_JIS = '<text>yxx<アア本'
ODD_ROW_UTF8 = '<text>本 <アア本'


def merges(session, program, locale, cases):
    """Pastes each page into the box, presses Execute and compares what is
    copied out with its merge; then Enter twice and Ctrl+Z, and F1."""
    converter, window = open_converter(session, program, locale)
    # The first focus is on Execute: Tab to the box.
    session.key('Tab')
    for what, page, expected in cases:
        session.paste(window, page)
        session.key('shift+Tab', 'Return')
        check_equal(session.copy_box(window), expected, f'{locale}, {what}')

    # Enter twice on the button, 1 ms apart from one xdotool: the second
    # arrives while the first merge of a large page runs, and must not merge
    # the result again. Pressed once the paste is seen in the box, with
    # nothing else waiting before them, they reach the program as far apart
    # as they were pressed, and the Windows dialog merges even this page in
    # less than 20 ms.
    large_spaced, large_spaced_merged = real_window.spaced_page_and_merge(100000)
    session.paste(window, large_spaced)
    session.key('shift+Tab')
    session.run(['xdotool', 'key', '--clearmodifiers', '--delay', '1', 'Return', 'Return'])
    check_equal(session.copy_box(window), large_spaced_merged, f'{locale}, Enter twice')

    # A long page: the wait cursor shows over the window while it merges.
    long_page, long_merged = real_window.page_and_merge(30000, 'Item number', JAPANESE)
    session.paste(window, long_page)
    session.key('shift+Tab')
    session.run(['xdotool', 'mousemove', '--window', window, '240', '300'])
    watch = real_window.CursorWatch(session.env['DISPLAY'])
    session.key('Return')
    check_equal(session.copy_box(window), long_merged, f'{locale}, the long page')
    names = watch.stop()
    if not watch.saw_wait_cursor():
        raise AssertionError(f'{locale}: no wait cursor during a long Execute, only {names}')
    spaced, spaced_merged = real_window.spaced_page_and_merge(20000)
    session.paste(window, spaced)
    session.key('shift+Tab', 'Return')
    check_equal(session.copy_box(window), spaced_merged, f'{locale}, the page before Ctrl+Z')
    # The focus is in the box: Ctrl+Z brings back the page as pasted.
    session.key('ctrl+z')
    check_equal(session.copy_box(window), spaced, f'{locale}, Ctrl+Z after Execute')
    # A second Ctrl+Z brings the merge back; typing after it hands Undo back
    # to the box, whose Ctrl+Z then takes back the typing alone.
    session.key('ctrl+z')
    check_equal(session.copy_box(window), spaced_merged, f'{locale}, a second Ctrl+Z')
    session.key('ctrl+End', 'x')
    check_equal(session.copy_box(window), spaced_merged + 'x', f'{locale}, typing after Execute')
    session.key('ctrl+End', 'ctrl+z')
    check_equal(session.copy_box(window), spaced_merged, f'{locale}, Ctrl+Z after typing')

    # F1: a message box captioned with the program's name, as Windows
    # starts it (no folder, no ".exe"); Enter closes it.
    session.key('F1')
    box = wait_for(lambda: session.windows('^orvane-converter$'), 60, 'the help message box')[0]
    session.activate(box)
    session.key('Return')
    wait_for(lambda: not session.windows('^orvane-converter$'), 60, 'the help box to close')
    session.activate(window)
    close_converter(session, converter)


PROGRAM = WINE_RUN = None


class RealWindow(unittest.TestCase):
    def test_merges_in_each_code_page(self):
        program, wine_run = PROGRAM, WINE_RUN
        for tool in ('openbox', 'xdotool', 'xclip', 'localedef'):
            if shutil.which(tool) is None:
                self.fail(f'{tool} is not installed (scripts/packages.txt lists it)')
        # The run's own display, which wine's desktop is on (wine-prefix.sh).
        display_file = os.environ.get('ORVANE_WINE_PREFIX_FILE', '') + '.display'
        if os.path.isfile(display_file):
            with open(display_file, encoding='utf-8') as f:
                os.environ['DISPLAY'] = f.readline().strip()
        if not os.environ.get('DISPLAY'):
            self.fail('no DISPLAY: the wine.prefix.create test starts the run\'s display')
        page, expected = real_window.page_and_merge(2000, 'Item\\number', JAPANESE)
        trail_bytes = [b for c in JAPANESE for b in c.encode('cp932')[1:]]
        assert 0x5C in trail_bytes and all(b < 0x80 for b in trail_bytes), 'the page must hold ASCII-range trail bytes'
        started = time.monotonic()
        with tempfile.TemporaryDirectory() as work:
            session = Session(work, wine_run)
            try:
                session.make_locales(['ja_JP.UTF-8', 'en_US.UTF-8'])
                session.start_window_manager()
                weapons, weapons_merged = real_window.weapons_page_and_merge(150)
                merges(session, program, 'ja_JP.UTF-8', [('the Shift_JIS page', page, expected),
                                                         ('the odd row', ODD_ROW, ODD_ROW_SHIFT_JIS),
                                                         ('the weapons page', weapons, weapons_merged)])
                merges(session, program, 'en_US.UTF-8', [('the Japanese page', page, expected),
                                                         ('the odd row', ODD_ROW, ODD_ROW_UTF8),
                                                         ('the weapons page', weapons, weapons_merged)])
            except (RuntimeError, AssertionError, subprocess.TimeoutExpired) as error:
                self.fail(str(error))
            finally:
                session.stop()
        print(f'real-window test took {time.monotonic() - started:.1f} s', file=sys.stderr)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    PROGRAM, WINE_RUN = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
