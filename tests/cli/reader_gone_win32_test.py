#!/usr/bin/env python3
"""orvane-merge.exe under wine writing to a pipe whose reader goes away, as
`orvane-merge.exe page.txt | head` does: the run ends quietly with status 2,
as on Linux, and does not report the pipe as a failed write.

The pipe is a POSIX one, made outside wine: a write to it after its reader
has gone fails in a way of its own, which pipes made inside wine do not show.

usage: reader_gone_win32_test.py ORVANE_MERGE_EXE WINE_RUN_SCRIPT
"""

import os
import subprocess
import sys
import tempfile


def read_what_is_there(stream):
    # Without waiting for the end of the stream: a wine server started by
    # the run may hold it open for a while after the program has ended.
    os.set_blocking(stream.fileno(), False)
    return stream.read() or b''


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, wine_run = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, 'page.txt')
        with open(page, 'wb') as f:
            f.write(b'<text>a</text>\r\nb\r\n' * 500000)  # far more than a pipe holds
        merge = subprocess.Popen([wine_run, program, '--encoding=utf-8', page], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            merge.stdout.read(100)
            merge.stdout.close()
            merge.wait(timeout=60)
            err = read_what_is_there(merge.stderr)
        finally:
            if merge.poll() is None:
                merge.kill()
                merge.wait()
    if merge.returncode != 2 or err != b'':
        print(f'FAILED: status {merge.returncode}, standard error {err!r}', file=sys.stderr)
        return 1
    print('the run ended quietly with status 2 when its reader went away')
    return 0


if __name__ == '__main__':
    sys.exit(main())
