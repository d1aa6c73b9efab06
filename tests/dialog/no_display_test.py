#!/usr/bin/env python3
"""orvane-converter where no window system takes it: one line on standard
error that says so, in the language of the locale, and exit status 1 rather
than Qt's abort. Where one does, Qt's own notes from its start still come
out (the probe runs a dialog and ends by itself).

Usage: no_display_test.py ORVANE_CONVERTER LOCALE_PROBE [unittest arguments]
"""

import os
import subprocess
import sys
import unittest


def free_display():
    """A display number no X server on this machine holds."""
    for number in range(4000, 4100):
        if not os.path.exists(f'/tmp/.X{number}-lock') and not os.path.exists(f'/tmp/.X11-unix/X{number}'):
            return f':{number}'
    raise RuntimeError('no free display number')


def environment(**settings):
    env = {key: value for key, value in os.environ.items()
           if key not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'LANG', 'LANGUAGE', 'LC_ALL',
                          'LC_MESSAGES')}
    env.update(settings)
    return env


CONVERTER = PROBE = None


class NoDisplay(unittest.TestCase):
    def test_one_line_and_status_1(self):
        display = free_display()
        english = environment(LC_ALL='C.UTF-8')
        cases = [
            ('no DISPLAY', [], english, 'orvane-converter: cannot open a display: DISPLAY is not set\n'),
            ('nothing at DISPLAY', [], environment(LC_ALL='C.UTF-8', DISPLAY=display),
             f'orvane-converter: cannot open a display: no window system answers at {display}\n'),
            ('nothing at -display', ['-display', display], english,
             f'orvane-converter: cannot open a display: no window system answers at {display}\n'),
            ('a platform Qt lacks', [], environment(LC_ALL='C.UTF-8', QT_QPA_PLATFORM='nonesuch'),
             'orvane-converter: cannot open a display: the Qt platform nonesuch could not be started\n'),
            ('--platform Qt lacks', ['--platform', 'nonesuch'], english,
             'orvane-converter: cannot open a display: the Qt platform nonesuch could not be started\n'),
            ('Japanese locale', [], environment(LC_ALL='ja_JP.UTF-8'),
             'orvane-converter: ディスプレイを開けません: DISPLAY が設定されていません\n'),
            ('LANGUAGE', [], environment(LC_ALL='C.UTF-8', LANGUAGE='ja', DISPLAY=display),
             f'orvane-converter: ディスプレイを開けません: {display} で応答するウィンドウシステムがありません\n'),
        ]
        for name, arguments, env, expected in cases:
            with self.subTest(name):
                result = subprocess.run([CONVERTER] + arguments, env=env, capture_output=True, timeout=60)
                err = result.stderr.decode('utf-8', 'replace')
                self.assertEqual((result.returncode, err, result.stdout), (1, expected, b''))

    def test_with_a_display_qts_notes_still_come_out(self):
        # The probe runs a dialog and ends by itself.
        result = subprocess.run([PROBE], env=environment(LC_ALL='C.UTF-8', QT_QPA_PLATFORM='offscreen',
                                                         QT_STYLE_OVERRIDE='nonesuch'),
                                capture_output=True, timeout=60)
        err = result.stderr.decode('utf-8', 'replace')
        self.assertEqual(result.returncode, 0, err)
        self.assertIn("invalid style override 'nonesuch'", err)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    CONVERTER, PROBE = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
