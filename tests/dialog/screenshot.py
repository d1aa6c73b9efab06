#!/usr/bin/env python3
"""Takes the screenshot the AppStream metadata shows: the converter in a
virtual X server, a short page pasted and merged, the dialog's window saved
as PNG. Fails when the dialog never shows the merge, or, given REFERENCE,
when the window's size is no longer that of the picture the package carries.

Usage: screenshot.py PATH_TO_ORVANE_CONVERTER OUT.png [REFERENCE.png]
"""

import os
import struct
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


def png_size(path):
    """(width, height) from a PNG's header, or None for anything else."""
    with open(path, 'rb') as f:
        head = f.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n' or head[12:16] != b'IHDR':
        return None
    return struct.unpack('>II', head[16:24])


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    reference = sys.argv[3] if len(sys.argv) == 4 else None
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
    size = png_size(out)
    if size is None:
        print(f'{out} is not a PNG', file=sys.stderr)
        return 1
    print(f'wrote {out}, {size[0]}x{size[1]}')
    if reference and png_size(reference) != size:
        print(f'{reference} shows a window of {png_size(reference)}, the dialog is {size} now: '
              f'take it again (the target update-screenshot)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
