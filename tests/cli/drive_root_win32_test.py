#!/usr/bin/env python3
"""orvane-merge.exe -o X:\\NAME under wine, in the root folder of a drive: the
temporary file goes into X:\\ itself, when NAME is new and when it is there
and replaced, and nothing else stays in the root.

The drive is a letter of the wine prefix mapped to a temporary folder (a link
in $WINEPREFIX/dosdevices), so that no real drive's root is written to.

usage: drive_root_win32_test.py ORVANE_MERGE_EXE WINE_RUN_SCRIPT
"""

import os
import subprocess
import sys
import tempfile

PAGE = b'<text>a</text>\r\nb\r\n'
MERGED = b'<text>b</text>\r\n'


def wine_prefix():
    prefix = os.environ.get('WINEPREFIX', '')
    if not prefix and os.environ.get('ORVANE_WINE_PREFIX_FILE'):
        with open(os.environ['ORVANE_WINE_PREFIX_FILE'], encoding='utf-8') as f:
            prefix = f.read().strip()
    return prefix


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, wine_run = sys.argv[1:]
    devices = os.path.join(wine_prefix(), 'dosdevices')
    if not os.path.isdir(devices):
        print(f'FAILED: no wine prefix with {devices}', file=sys.stderr)
        return 1
    free = [letter for letter in 'rstuvwxy' if not os.path.lexists(os.path.join(devices, letter + ':'))]
    if not free:
        print(f'FAILED: no free drive letter in {devices}', file=sys.stderr)
        return 1
    letter = free[0]
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, 'root')
        os.mkdir(root)
        page = os.path.join(work, 'page.txt')
        with open(page, 'wb') as f:
            f.write(PAGE)
        link = os.path.join(devices, letter + ':')
        os.symlink(root, link)
        try:
            for run in ('NAME new', 'NAME there'):
                # Into a file, not a pipe: wine may hold a pipe open after the run.
                with open(os.path.join(work, 'err.txt'), 'w+b') as err:
                    status = subprocess.call([wine_run, program, '--encoding=utf-8', '-o', f'{letter.upper()}:\\out.xml',
                                              page], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                             timeout=60)
                    err.seek(0)
                    said = err.read()
                left = sorted(os.listdir(root))
                text = b''
                if 'out.xml' in left:
                    with open(os.path.join(root, 'out.xml'), 'rb') as f:
                        text = f.read()
                if status != 0 or text != MERGED or left != ['out.xml']:
                    print(f'FAILED ({run}): status {status}, {said!r}, OUT {text!r}, root {left}', file=sys.stderr)
                    return 1
        finally:
            os.unlink(link)
    print('OUT in a drive\'s root was written, new and replaced, with nothing left beside it')
    return 0


if __name__ == '__main__':
    sys.exit(main())
