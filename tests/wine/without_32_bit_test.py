#!/usr/bin/env python3
"""wine-run.sh on a machine that cannot run 32-bit programs:

- a 32-bit program is refused with the reason and status 77 (ctest's skip
  status), never run to a silent status 0, as wine's 64-bit loader may end
  it there; a 64-bit program and wine's own commands still run;
- with wine32 installed but its loader not runnable (as there: "Exec format
  error"), 64-bit programs run all the same. That part takes a mount
  namespace of the test's own, with a file that cannot run over the 32-bit
  loaders (the machine's own stay as they are); it is skipped, saying so,
  where no namespace can be made.

A run all of whose tests were skipped says why and exits with 77.

usage: without_32_bit_test.py WINE_RUN_SCRIPT ORVANE_MERGE_EXE [unittest arguments]
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

WINE_RUN = MERGE = None
LOADERS_32_BIT = ['/usr/lib/wine/wine', '/lib/ld-linux.so.2']


def pe32_stub(path):
    """The headers of a 32-bit Windows program, which is all wine-run.sh reads."""
    header = bytearray(0x100)
    header[0:2] = b'MZ'
    struct.pack_into('<I', header, 0x3C, 0x40)
    header[0x40:0x44] = b'PE\0\0'
    struct.pack_into('<H', header, 0x44, 0x14C)
    with open(path, 'wb') as f:
        f.write(header)


def run(command, **environment):
    return subprocess.run(command, capture_output=True, timeout=120, env=dict(os.environ, **environment))


class WithoutThirtyTwoBit(unittest.TestCase):
    def test_a_32_bit_program_is_skipped_and_said(self):
        with tempfile.TemporaryDirectory() as work:
            stub = os.path.join(work, 'stub.exe')
            pe32_stub(stub)
            result = run([WINE_RUN, stub], ORVANE_NO_32_BIT='1')
            self.assertEqual(result.returncode, 77, result)
            self.assertIn(b'this machine cannot run 32-bit programs', result.stdout + result.stderr)

    def test_64_bit_programs_still_run(self):
        result = run([WINE_RUN, MERGE, '--version'], ORVANE_NO_32_BIT='1')
        self.assertEqual(result.returncode, 0, result)
        self.assertTrue(result.stdout.startswith(b'orvane-merge '), result.stdout)
        result = run([WINE_RUN, 'cmd', '/c', 'echo', 'here'], ORVANE_NO_32_BIT='1')
        self.assertEqual((result.returncode, result.stdout.strip()), (0, b'here'), result)

    def test_an_unrunnable_32_bit_loader_leaves_64_bit_wine_working(self):
        unshare = shutil.which('unshare')
        present = [path for path in LOADERS_32_BIT if os.path.exists(path)]
        if not unshare or os.geteuid() != 0:
            self.skipTest('no mount namespace of its own: needs root and unshare')
        with tempfile.TemporaryDirectory() as work:
            blocker = os.path.join(work, 'not-a-program')
            with open(blocker, 'wb') as f:
                f.write(b'\x7fELF\x01\0\0\0 not a program\0')
            os.chmod(blocker, 0o755)
            mounts = ' && '.join(f'mount --bind {blocker} {path}' for path in present) or 'true'
            script = f'{mounts} && exec "$@"'
            result = run([unshare, '-m', 'sh', '-c', script, 'sh', WINE_RUN, MERGE, '--version'])
            if b'unshare failed' in result.stderr or b'Operation not permitted' in result.stderr:
                self.skipTest(f'no mount namespace of its own: {result.stderr.decode(errors="replace").strip()}')
            self.assertEqual(result.returncode, 0, result)
            self.assertTrue(result.stdout.startswith(b'orvane-merge '), result.stdout)
            if '/usr/lib/wine/wine' in present:
                # Debian's wine, which starts the 32-bit loader, fails there: the case this guards.
                broken = run([unshare, '-m', 'sh', '-c', script, 'sh', 'wine', '--version'])
                self.assertNotEqual(broken.returncode, 0, 'the 32-bit loader was not made unrunnable')


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    WINE_RUN, MERGE = sys.argv[1:3]
    result = unittest.main(argv=[sys.argv[0], *sys.argv[3:]], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped and len(result.skipped) == result.testsRun:
        print(f'skipped: {result.skipped[0][1]}')
        sys.exit(77)
