#!/usr/bin/env python3
"""The Windows archive as a translator gets it: cpack makes it afresh from
the build, named for its architecture; it holds the two programs, the
read-me, the licence and the third-party notices in one folder and nothing
else; the programs taken out of it are this architecture's and run; and the
winget manifests made beside it carry its SHA-256 and its programs' paths.

usage: zip_test.py CPACK_CONFIG VERSION ARCHITECTURE WINE_RUN_SCRIPT [unittest arguments]
       (ARCHITECTURE: win64 or win32)
"""

import glob
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import yaml

# PE machine and optional-header magic of each architecture.
IMAGES = {'win64': (0x8664, 0x20B), 'win32': (0x14C, 0x10B)}
WINGET_ARCHITECTURES = {'win64': 'x64', 'win32': 'x86'}


def pe_image(path):
    """(machine, optional-header magic, subsystem) of a Windows executable."""
    with open(path, 'rb') as f:
        data = f.read(4096)
    at = struct.unpack_from('<I', data, 0x3C)[0]
    assert data[at:at + 4] == b'PE\0\0', f'{path} is not a PE file'
    machine = struct.unpack_from('<H', data, at + 4)[0]
    optional = at + 24
    magic, = struct.unpack_from('<H', data, optional)
    # The subsystem is at the same place in both kinds of optional header.
    return machine, magic, struct.unpack_from('<H', data, optional + 68)[0]


def check_winget(work, archive, folder, version, architecture):
    """The manifests cpack wrote after the archive: one of each kind, of this
    version, whose installer is this archive with its digest."""
    found = glob.glob(os.path.join(work, 'winget', 'manifests', 'o', 'ORVANE', 'WikiTextConverter', version, '*.yaml'))
    manifests = {}
    for path in found:
        with open(path, encoding='utf-8') as f:
            manifest = yaml.safe_load(f)
        manifests[manifest['ManifestType'] + manifest.get('PackageLocale', '')] = manifest
        assert manifest['PackageIdentifier'] == 'ORVANE.WikiTextConverter', path
        assert manifest['PackageVersion'] == version, path
    assert sorted(manifests) == ['defaultLocaleen-US', 'installer', 'localeja-JP', 'version'], sorted(manifests)
    assert manifests['version']['DefaultLocale'] == 'en-US'
    installer = manifests['installer']
    assert (installer['InstallerType'], installer['NestedInstallerType']) == ('zip', 'portable')
    [entry] = installer['Installers']
    with open(archive, 'rb') as f:
        digest = hashlib.sha256(f.read()).hexdigest().upper()
    assert entry['Architecture'] == WINGET_ARCHITECTURES[architecture], entry
    assert entry['InstallerSha256'] == digest, 'the manifest does not carry the archive\'s SHA-256'
    assert entry['InstallerUrl'].endswith('/' + os.path.basename(archive)), entry['InstallerUrl']
    aliases = {item['PortableCommandAlias']: item['RelativeFilePath'] for item in entry['NestedInstallerFiles']}
    assert aliases == {'orvane-merge': f'{folder}\\orvane-merge.exe', 'orvane-page': f'{folder}\\orvane-page.exe',
                       'orvane-converter': f'{folder}\\orvane-converter.exe'}, aliases
    for locale in ('defaultLocaleen-US', 'localeja-JP'):
        for key in ('Publisher', 'PackageName', 'ShortDescription', 'License'):
            assert manifests[locale].get(key), f'{locale} has no {key}'
    assert 'テキスト変換機' in manifests['localeja-JP']['PackageName']
    # And against the published schemas of the version they declare.
    checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../packaging/windows/winget_check.py')
    checked = subprocess.run([sys.executable, checker, os.path.dirname(found[0])], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stderr


CONFIG = VERSION = ARCHITECTURE = WINE_RUN = None


class Archive(unittest.TestCase):
    def test_archive_is_whole_and_its_filter_runs(self):
        config, version, architecture, wine_run = CONFIG, VERSION, ARCHITECTURE, WINE_RUN
        machine, magic = IMAGES[architecture]
        folder = f'orvane-converter-{version}-{architecture}'
        with tempfile.TemporaryDirectory() as work:
            subprocess.run(['cpack', '--config', config, '-G', 'ZIP', '-B', work], check=True, stdout=subprocess.DEVNULL)
            archive = os.path.join(work, folder + '.zip')
            with zipfile.ZipFile(archive) as z:
                names = sorted(n for n in z.namelist() if not n.endswith('/'))
                expected = sorted(f'{folder}/{name}' for name in ('orvane-converter.exe', 'orvane-merge.exe',
                                                                  'orvane-page.exe', 'README.txt', 'LICENSE.txt',
                                                                  'THIRD-PARTY-NOTICES.txt'))
                assert names == expected, f'the archive holds {names}'
                readme = z.read(f'{folder}/README.txt').decode('utf-8-sig')
                licence = z.read(f'{folder}/LICENSE.txt').decode('utf-8')
                notices = z.read(f'{folder}/THIRD-PARTY-NOTICES.txt').decode('utf-8')
                z.extractall(os.path.join(work, 'out'))
            for name, text in (('read-me', readme), ('licence', licence), ('notices', notices)):
                assert '\r\n' in text and '\n' not in text.replace('\r\n', ''), f'the {name} has CR LF line breaks'
            bits = '64' if architecture == 'win64' else '32'
            for words in ('変換', 'orvane-merge --help', 'needs nothing installed', version, f'{bits}-bit', f'{bits} ビット'):
                assert words in readme, f'the read-me lacks {words!r}'
            assert 'MIT License' in licence and 'Permission is hereby granted' in licence, 'the licence is not MIT'
            assert 'winpthreads' in notices and 'mingw-w64 project' in notices, 'no notice for winpthreads'
            out = os.path.join(work, 'out', folder)
            # This architecture; the dialog is a GUI program (2), the filter a console one (3).
            assert pe_image(os.path.join(out, 'orvane-converter.exe')) == (machine, magic, 2)
            assert pe_image(os.path.join(out, 'orvane-merge.exe')) == (machine, magic, 3)
            assert pe_image(os.path.join(out, 'orvane-page.exe')) == (machine, magic, 3)
            check_winget(work, archive, folder, version, architecture)
            result = subprocess.run([wine_run, os.path.join(out, 'orvane-merge.exe'), '--version'], capture_output=True,
                                    timeout=60)
            assert result.returncode == 0, f'orvane-merge.exe --version exited with {result.returncode}'
            assert version.encode() in result.stdout, f'orvane-merge.exe --version said {result.stdout!r}'
            page = b'<text>a</text>\r\nb\r\n'
            result = subprocess.run([wine_run, os.path.join(out, 'orvane-merge.exe')], input=page, capture_output=True,
                                    timeout=60)
            assert (result.returncode, result.stdout) == (0, b'<text>b</text>\r\n'), result


if __name__ == '__main__':
    if len(sys.argv) < 5:
        print('\n'.join(__doc__.strip().splitlines()[-2:]), file=sys.stderr)
        sys.exit(2)
    CONFIG, VERSION, ARCHITECTURE, WINE_RUN = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]])
