#!/usr/bin/env python3
"""orvane-merge.exe under wine writing to a pipe whose reader goes away, as
`orvane-merge.exe page.txt | head` does: the run ends quietly with status 2,
as on Linux, and does not report the pipe as a failed write.

The pipe is a POSIX one, made outside wine: a write to it after its reader
has gone fails in a way of its own, which pipes made inside wine do not show.

usage: reader_gone_win32_test.py ORVANE_MERGE_EXE WINE_RUN_SCRIPT [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import unittest

from wine_process import ended_at_exit, read_what_is_there


PROGRAM = WINE_RUN = None


class ReaderGone(unittest.TestCase):
    def test_run_ends_quietly_with_status_2(self):
        program, wine_run = PROGRAM, WINE_RUN
        with tempfile.TemporaryDirectory() as work:
            page = os.path.join(work, 'page.txt')
            with open(page, 'wb') as f:
                f.write(b'<text>a</text>\r\nb\r\n' * 500000)  # far more than a pipe holds
            with ended_at_exit(subprocess.Popen([wine_run, program, '--encoding=utf-8', page],
                                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                                stderr=subprocess.PIPE)) as merge:
                merge.stdout.read(100)
                merge.stdout.close()
                merge.wait(timeout=60)
                err = read_what_is_there(merge.stderr)
        if merge.returncode != 2 or err != b'':
            self.fail(f'status {merge.returncode}, standard error {err!r}')


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    PROGRAM, WINE_RUN = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
