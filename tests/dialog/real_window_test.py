#!/usr/bin/env python3
"""The converter in a real window: an X server of its own (Xvfb), a window
manager (openbox), keys from xdotool and the clipboard through xclip.

Pastes a page, presses Execute, selects all, copies, and compares what the
clipboard then holds with the merge the page was built for; checks the
caption, the window's class the desktop entry names, and that the dialog
opens centred on the screen; the weapons page with U+2022
(tests/dialog_suite/real_window.py) copies out as the Windows dialog must copy it
out too; the wait cursor shows over the window while a long page merges.
Then Enter twice, 20 ms apart, on a large page with a blank line after each
entry must merge it once; Ctrl+Z must bring the page back, a second one the
merge, and after typing Ctrl+Z takes back the typing alone, never the page.
Each page pasted is copied out before Execute until the box holds it.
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
SCREEN_W, SCREEN_H = 1280, 1024


class Session(real_window.Session):
    def __init__(self, work):
        env = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', XDG_RUNTIME_DIR=work,
                   QT_QPA_PLATFORM='xcb', QT_XCB_GL_INTEGRATION='none', HOME=work)
        env.pop('WAYLAND_DISPLAY', None)
        env.update(real_window.still_wait_cursor_environment(os.path.join(work, 'icons')))
        super().__init__(env)

    def start_display(self):
        read_fd, write_fd = os.pipe()
        self.start(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', f'{SCREEN_W}x{SCREEN_H}x24', '-nolisten',
                    'tcp'], pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError('Xvfb did not start')
        self.env['DISPLAY'] = ':' + number


def check_centred(session, window):
    """The framed window stands in the middle of the screen, within a pixel
    or two of rounding."""
    def framed():
        # xwininfo gives the client area's place on the screen (xdotool's
        # position is off by the frame for reparented windows).
        info = session.output(['xwininfo', '-id', window])
        fields = dict(line.strip().split(':', 1) for line in info.splitlines() if ':' in line)
        extents = session.output(['xprop', '-id', window, '_NET_FRAME_EXTENTS'], check=False)
        if '=' not in extents:
            return None
        left, right, top, bottom = (int(v) for v in extents.split('=', 1)[1].split(','))
        x, y = int(fields['Absolute upper-left X']), int(fields['Absolute upper-left Y'])
        w, h = int(fields['Width']), int(fields['Height'])
        return x - left, y - top, w + left + right, h + top + bottom

    def settled():
        first = framed()
        if first is None:
            return None
        time.sleep(0.5)  # the dialog re-centres once its frame is known
        second = framed()
        return second if second == first else None

    x, y, w, h = wait_for(settled, 60, 'the window to be framed')
    dx = abs((x + w / 2) - SCREEN_W / 2)
    dy = abs((y + h / 2) - SCREEN_H / 2)
    assert dx <= 1 and dy <= 1, f'window frame {w}x{h} at {x},{y} is not centred on {SCREEN_W}x{SCREEN_H}'


PROGRAM = None


class RealWindow(unittest.TestCase):
    def test_merges_pastes_and_undoes_in_a_real_window(self):
        program = PROGRAM
        for tool in ('Xvfb', 'openbox', 'xdotool', 'xclip', 'xprop', 'xwininfo'):
            if shutil.which(tool) is None:
                self.fail(f'{tool} is not installed (scripts/packages.txt lists it)')
        page, expected = real_window.page_and_merge(6000, 'Item number', '品目')
        started = time.monotonic()
        with tempfile.TemporaryDirectory() as work:
            session = Session(work)
            try:
                session.start_display()
                session.start_window_manager()

                stderr = open(os.path.join(work, 'converter.log'), 'w')
                converter = session.start([program], stderr=stderr)

                window = wait_for(lambda: session.windows('ORVANE WIKI'), 60, 'the converter window')[0]
                name = session.output(['xdotool', 'getwindowname', window])
                assert name == CAPTION, f'caption is {name!r}'
                # The desktop matches the window to net.orvane.converter.desktop
                # (its StartupWMClass) by the class of WM_CLASS.
                wm_class = session.output(['xprop', '-id', window, 'WM_CLASS'])
                assert wm_class == 'WM_CLASS(STRING) = "orvane-converter", "net.orvane.converter"', wm_class

                check_centred(session, window)

                session.activate(window)
                # The first focus is on Execute: Tab to the box, paste, back to
                # the button, Execute, then into the box to copy.
                session.key('Tab', pause=0.05)
                session.paste(window, page)
                session.key('shift+Tab', 'Return', pause=0.05)
                check_equal(session.copy_box(window), expected, 'the merge')

                weapons, weapons_merged = real_window.weapons_page_and_merge(150)
                session.paste(window, weapons)
                session.key('shift+Tab', 'Return', pause=0.05)
                check_equal(session.copy_box(window), weapons_merged, 'the weapons page')

                # On a long page the click into the box, Ctrl+A and Ctrl+C
                # come while Execute runs, and copy its result; the wait
                # cursor shows over the window meanwhile.
                long_page, long_merged = real_window.page_and_merge(120000, 'Item number', '品目')
                session.paste(window, long_page)
                session.key('shift+Tab', pause=0.05)
                session.run(['xdotool', 'mousemove', '--window', window, '240', '300'])
                watch = real_window.CursorWatch(session.env['DISPLAY'])
                session.key('Return', pause=0.05)
                check_equal(session.copy_box(window), long_merged, 'the long page')
                names = watch.stop()
                assert watch.saw_wait_cursor(), f'no wait cursor during a long Execute, only {names}'

                # Enter twice on the button, 20 ms apart, from one xdotool
                # that no other program's start delays: the second arrives
                # while the first merge runs.
                spaced, spaced_merged = real_window.spaced_page_and_merge(200000)
                session.paste(window, spaced)
                session.key('shift+Tab', pause=0.05)
                session.run(['xdotool', 'key', '--clearmodifiers', '--delay', '20', 'Return', 'Return'])
                check_equal(session.copy_box(window), spaced_merged, 'Enter twice')

                # The focus is in the box: Ctrl+Z brings back the page as
                # pasted, a second one the merge; typing after it hands Undo
                # back to the box, whose Ctrl+Z then takes back the typing
                # alone, and a further one never brings back the page.
                session.key('ctrl+z')
                check_equal(session.copy_box(window), spaced, 'Ctrl+Z after Execute')
                session.key('ctrl+z')
                check_equal(session.copy_box(window), spaced_merged, 'a second Ctrl+Z')
                session.key('ctrl+End', 'x')
                check_equal(session.copy_box(window), spaced_merged + 'x', 'typing after Execute')
                session.key('ctrl+End', 'ctrl+z')
                check_equal(session.copy_box(window), spaced_merged, 'Ctrl+Z after typing')
                session.key('ctrl+z')
                check_equal(session.copy_box(window), spaced_merged, 'a second Ctrl+Z after typing')

                session.run(['xdotool', 'key', 'Escape'])
                wait_for(lambda: converter.poll() is not None, 60, 'the converter to end after Esc')
                if converter.returncode != 0:
                    raise RuntimeError(f'the converter exited with {converter.returncode}')
            except (RuntimeError, AssertionError, subprocess.TimeoutExpired) as error:
                log = os.path.join(work, 'converter.log')
                said = open(log).read() if os.path.exists(log) else ''
                self.fail(f'{error}\n{said}')
            finally:
                session.stop()
        print(f'real-window test took {time.monotonic() - started:.1f} s', file=sys.stderr)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        print('usage: real_window_test.py PATH_TO_ORVANE_CONVERTER [unittest arguments]', file=sys.stderr)
        sys.exit(2)
    PROGRAM = sys.argv[1]
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]])
