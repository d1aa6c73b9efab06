#!/usr/bin/env python3
"""Ctrl+C in the middle of orvane-merge.exe -o OUT, under wine: OUT keeps its
old text, no temporary file stays beside it, and the run ends as the Linux
program ends by SIGINT: without a word, with the status 130 (128 + 2) a
shell reports for it.

wine cannot deliver GenerateConsoleCtrlEvent to a child whose standard
streams are pipes, but it turns a SIGINT of the process into the console's
Ctrl+C event, which runs the program's console handler as on Windows.
The SIGINT goes to the program's own process: the one started here is
wine's start.exe, which waits for it and passes its exit status on.
Ended without that handler, the run would leave its temporary file; ended
by the system's default handling, it would report success.

usage: interrupt_win32_test.py ORVANE_MERGE_EXE WINE_RUN_SCRIPT [unittest arguments]
"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest
import time

from wine_process import ended_at_exit, read_what_is_there


def program_process(out):
    """The POSIX process id of the orvane-merge.exe that writes `out`, or None."""
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/cmdline', 'rb') as f:
                arguments = f.read().split(b'\0')
        except OSError:
            continue
        if arguments[0].endswith(b'orvane-merge.exe') and os.fsencode(out) in arguments:
            return int(entry)
    return None


PROGRAM = WINE_RUN = None


class InterruptedRun(unittest.TestCase):
    def test_ctrl_c_leaves_out_and_ends_with_status_130(self):
        program, wine_run = PROGRAM, WINE_RUN
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, 'out.txt')
            with open(out, 'wb') as f:
                f.write(b'old text\r\n')
            with ended_at_exit(subprocess.Popen([wine_run, program, '-o', out], stdin=subprocess.PIPE,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)) as merge:
                # Part of a page, and standard input left open: the run waits for
                # the rest. More than the 2 MiB the encoding is guessed from, so
                # that the run is past its guess and writing.
                merge.stdin.write(b'<text>a</text>\r\nb\r\n' * 150000)
                merge.stdin.flush()
                deadline = time.monotonic() + 60
                while len(os.listdir(work)) < 2:
                    if merge.poll() is not None or time.monotonic() > deadline:
                        self.fail(f'no temporary file appeared beside OUT (exit {merge.poll()})')
                    time.sleep(0.05)
                time.sleep(0.5)  # let the run write into it
                pid = program_process(out)
                if pid is None:
                    self.fail('no process of orvane-merge.exe found')
                os.kill(pid, signal.SIGINT)
                merge.wait(timeout=30)
                err = read_what_is_there(merge.stderr)
            left = sorted(os.listdir(work))
            if left != ['out.txt']:
                self.fail(f'the interrupted run left {left}')
            with open(out, 'rb') as f:
                if f.read() != b'old text\r\n':
                    self.fail('OUT changed')
            if merge.returncode != 130 or err != b'':
                self.fail(f'the interrupted run ended with status {merge.returncode} and said {err!r}')


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    PROGRAM, WINE_RUN = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
