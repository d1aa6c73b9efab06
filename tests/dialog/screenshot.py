#!/usr/bin/env python3
"""Takes the screenshot the AppStream metadata shows: the converter in a
virtual X server, a short page pasted and merged, the dialog's window saved
as PNG. Fails when the dialog never shows the merge.

Usage: screenshot.py PATH_TO_ORVANE_CONVERTER OUT.png
"""

import os
import subprocess
import sys
import tempfile

from real_window_test import Session, wait_for

PAGE = '''<string_table>
  <string id="st_lantern">
    <text>Storm lantern</text>
    防風ランタン
  </string>
  <string id="st_lantern_desc">
    <text>Burns for a night on one flask of oil.</text>
    油一瓶で一晩燃え続ける。
  </string>
  <string id="st_rope">
    <text>Hemp rope</text>
    麻縄
  </string>
</string_table>'''


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        session = Session(work)
        try:
            session.start_display()
            session.start_window_manager()
            session.set_clipboard(PAGE)
            converter = session.start([program])
            window = wait_for(lambda: session.windows('ORVANE WIKI'), 20, 'the converter window')[0]
            session.run(['xdotool', 'windowactivate', '--sync', window], check=False)
            for key in ['Tab', 'ctrl+v', 'shift+Tab', 'Return', 'ctrl+a', 'Tab', 'ctrl+c']:
                session.run(['xdotool', 'key', '--clearmodifiers', key])
            merged = wait_for(lambda: '<text>防風ランタン</text>' in (session.clipboard() or ''), 20, 'the merge')
            assert merged
            # Nothing selected in the picture.
            session.run(['xdotool', 'key', '--clearmodifiers', 'ctrl+Home'])
            os.makedirs(os.path.dirname(out), exist_ok=True)
            session.run(['import', '-window', window, out], timeout=20)
            session.run(['xdotool', 'key', 'Escape'])
            wait_for(lambda: converter.poll() is not None, 10, 'the converter to end after Esc')
        except (RuntimeError, AssertionError, subprocess.TimeoutExpired) as error:
            print(f'FAILED: {error}', file=sys.stderr)
            return 1
        finally:
            session.stop()
    with open(out, 'rb') as f:
        if f.read(8) != b'\x89PNG\r\n\x1a\n':
            print(f'{out} is not a PNG', file=sys.stderr)
            return 1
    print(f'wrote {out}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
