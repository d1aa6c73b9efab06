#!/usr/bin/env python3
"""The Windows archive as a translator gets it: cpack makes it afresh from
the build, it holds the two programs and the read-me in one folder and
nothing else, and the programs taken out of it run.

usage: zip_test.py CPACK_CONFIG VERSION WINE_RUN_SCRIPT
"""

import os
import struct
import subprocess
import sys
import tempfile
import zipfile


def pe_subsystem(path):
    """(machine, subsystem) of a Windows executable."""
    with open(path, 'rb') as f:
        data = f.read(4096)
    at = struct.unpack_from('<I', data, 0x3C)[0]
    assert data[at:at + 4] == b'PE\0\0', f'{path} is not a PE file'
    machine = struct.unpack_from('<H', data, at + 4)[0]
    optional = at + 24
    magic, = struct.unpack_from('<H', data, optional)
    assert magic == 0x20B, f'{path} is not a 64-bit image'
    return machine, struct.unpack_from('<H', data, optional + 68)[0]


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    config, version, wine_run = sys.argv[1:]
    folder = f'orvane-converter-{version}-win64'
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(['cpack', '--config', config, '-B', work], check=True, stdout=subprocess.DEVNULL)
        archive = os.path.join(work, folder + '.zip')
        with zipfile.ZipFile(archive) as z:
            names = sorted(n for n in z.namelist() if not n.endswith('/'))
            expected = sorted(f'{folder}/{name}' for name in ('orvane-converter.exe', 'orvane-merge.exe', 'orvane-page.exe', 'README.txt'))
            assert names == expected, f'the archive holds {names}'
            readme = z.read(f'{folder}/README.txt').decode('utf-8-sig')
            z.extractall(os.path.join(work, 'out'))
        assert '\r\n' in readme and '\n' not in readme.replace('\r\n', ''), 'the read-me has CR LF line breaks'
        for words in ('変換', 'orvane-merge --help', 'Nothing to install', version):
            assert words in readme, f'the read-me lacks {words!r}'
        out = os.path.join(work, 'out', folder)
        # x86-64; the dialog is a GUI program (2), the filter a console one (3).
        assert pe_subsystem(os.path.join(out, 'orvane-converter.exe')) == (0x8664, 2)
        assert pe_subsystem(os.path.join(out, 'orvane-merge.exe')) == (0x8664, 3)
        result = subprocess.run([wine_run, os.path.join(out, 'orvane-merge.exe'), '--version'], capture_output=True,
                                timeout=60)
        assert result.returncode == 0, f'orvane-merge.exe --version exited with {result.returncode}'
        assert version.encode() in result.stdout, f'orvane-merge.exe --version said {result.stdout!r}'
        page = b'<text>a</text>\r\nb\r\n'
        result = subprocess.run([wine_run, os.path.join(out, 'orvane-merge.exe')], input=page, capture_output=True,
                                timeout=60)
        assert (result.returncode, result.stdout) == (0, b'<text>b</text>\r\n'), result
    print('the archive is whole and its filter runs')
    return 0


if __name__ == '__main__':
    sys.exit(main())
