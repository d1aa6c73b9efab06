#!/usr/bin/env python3
"""orvane-converter where no window system takes it: one line on standard
error that says so, in the language of the locale, and exit status 1 rather
than Qt's abort. Where one does, Qt's own notes from its start still come
out (the probe runs a dialog and ends by itself).

Usage: no_display_test.py ORVANE_CONVERTER LOCALE_PROBE
"""

import os
import subprocess
import sys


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


def main():
    converter, probe = sys.argv[1], sys.argv[2]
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
    failures = []
    for name, arguments, env, expected in cases:
        result = subprocess.run([converter] + arguments, env=env, capture_output=True, timeout=60)
        err = result.stderr.decode('utf-8', 'replace')
        if result.returncode != 1 or err != expected or result.stdout:
            failures.append(f'{name}: status {result.returncode}, stderr {err!r}, expected {expected!r}')

    # A display that works: what Qt says while it starts is not swallowed.
    result = subprocess.run([probe], env=environment(LC_ALL='C.UTF-8', QT_QPA_PLATFORM='offscreen',
                                                     QT_STYLE_OVERRIDE='nonesuch'),
                            capture_output=True, timeout=60)
    err = result.stderr.decode('utf-8', 'replace')
    if result.returncode != 0 or "invalid style override 'nonesuch'" not in err:
        failures.append(f'with a display: status {result.returncode}, stderr {err!r}')

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
