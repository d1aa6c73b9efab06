#!/usr/bin/env python3
"""Ctrl+C in the middle of orvane-merge.exe -o OUT, under wine: OUT keeps its
old text and no temporary file stays beside it.

wine cannot deliver GenerateConsoleCtrlEvent to a child whose standard
streams are pipes, but it turns a SIGINT of the process into the console's
Ctrl+C event, which runs the program's console handler as on Windows.
Ended without that handler, the run would leave its temporary file.

usage: interrupt_win32_test.py ORVANE_MERGE_EXE WINE_RUN_SCRIPT
"""

import os
import signal
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, wine_run = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, 'out.txt')
        with open(out, 'wb') as f:
            f.write(b'old text\r\n')
        merge = subprocess.Popen([wine_run, program, '-o', out], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        try:
            # Half a page, and standard input left open: the run waits for the rest.
            merge.stdin.write(b'<text>a</text>\r\nb\r\n' * 50000)
            merge.stdin.flush()
            deadline = time.monotonic() + 60
            while len(os.listdir(work)) < 2:
                if merge.poll() is not None or time.monotonic() > deadline:
                    print(f'FAILED: no temporary file appeared beside OUT (exit {merge.poll()})', file=sys.stderr)
                    return 1
                time.sleep(0.05)
            time.sleep(0.5)  # let the run write into it
            os.kill(merge.pid, signal.SIGINT)
            merge.wait(timeout=30)
        finally:
            if merge.poll() is None:
                merge.kill()
                merge.wait()
        left = sorted(os.listdir(work))
        if left != ['out.txt']:
            print(f'FAILED: the interrupted run left {left}', file=sys.stderr)
            return 1
        with open(out, 'rb') as f:
            if f.read() != b'old text\r\n':
                print('FAILED: OUT changed', file=sys.stderr)
                return 1
    print(f'interrupted run left OUT as it was (exit status {merge.returncode})')
    return 0


if __name__ == '__main__':
    sys.exit(main())
