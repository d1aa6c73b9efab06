#!/usr/bin/env python3
"""The winget manifests winget.py writes, checked against the published
schemas of the version they declare (packaging/windows/schemas), for the
archives of both architectures: they pass, they name every program the
archive installs, orvane-page among them, and each fault the schemas know
of, put into them, is refused by the check.

usage: winget_test.py SOURCE_DIR VERSION [unittest arguments]
"""

import glob
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

import yaml

SOURCE_DIR = VERSION = None
PROGRAMS = ('orvane-merge', 'orvane-page', 'orvane-converter')


def script(name):
    return os.path.join(SOURCE_DIR, 'packaging/windows', name)


class Manifests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        archives = []
        for architecture in ('win64', 'win32'):
            folder = f'orvane-converter-{VERSION}-{architecture}'
            archive = os.path.join(cls.work.name, folder + '.zip')
            with zipfile.ZipFile(archive, 'w') as z:
                for program in PROGRAMS:
                    z.writestr(f'{folder}/{program}.exe', b'MZ')
            archives.append(archive)
        out = os.path.join(cls.work.name, 'winget')
        subprocess.run([sys.executable, script('winget.py'), '--out', out, *archives], check=True,
                       stdout=subprocess.DEVNULL)
        cls.folder = os.path.join(out, 'manifests/o/ORVANE/WikiTextConverter', VERSION)
        cls.texts = {}
        for path in glob.glob(os.path.join(cls.folder, '*.yaml')):
            with open(path, encoding='utf-8') as f:
                cls.texts[os.path.basename(path)] = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def check(self, folder):
        return subprocess.run([sys.executable, script('winget_check.py'), folder], capture_output=True, text=True)

    def test_the_manifests_pass_the_schemas_of_their_version(self):
        self.assertEqual(len(self.texts), 4, sorted(self.texts))
        checked = self.check(self.folder)
        self.assertEqual((checked.returncode, checked.stderr), (0, ''))

    def test_every_program_is_named(self):
        installer = yaml.safe_load(self.texts['ORVANE.WikiTextConverter.installer.yaml'])
        self.assertEqual(installer['Commands'], list(PROGRAMS))
        self.assertEqual([entry['Architecture'] for entry in installer['Installers']], ['x64', 'x86'])
        for entry in installer['Installers']:
            with self.subTest(architecture=entry['Architecture']):
                self.assertEqual([item['PortableCommandAlias'] for item in entry['NestedInstallerFiles']],
                                 list(PROGRAMS))
        for name in ('ORVANE.WikiTextConverter.locale.en-US.yaml', 'ORVANE.WikiTextConverter.locale.ja-JP.yaml'):
            with self.subTest(manifest=name):
                description = yaml.safe_load(self.texts[name])['Description']
                self.assertEqual([program for program in PROGRAMS if program not in description], [])

    def test_faults_are_refused(self):
        # (manifest, text replaced, by what, what the check says)
        installer = 'ORVANE.WikiTextConverter.installer.yaml'
        cases = [
            (installer, 'Architecture: x64', 'Architecture: amd64', "'amd64' is not one of"),
            (installer, 'InstallerSha256: ', 'InstallerSha256: 12', 'does not match'),
            (installer, 'NestedInstallerType: portable', 'NestedInstallerType: setup', "'setup' is not one of"),
            ('ORVANE.WikiTextConverter.locale.en-US.yaml', 'License: MIT\n', '', "'License' is a required property"),
            ('ORVANE.WikiTextConverter.locale.ja-JP.yaml', 'ShortDescription: "', 'ShortDescription: "' + 'x' * 260,
             'is too long'),
            ('ORVANE.WikiTextConverter.yaml', 'ManifestVersion: 1.6.0', 'ManifestVersion: 1.9.0',
             "no schema for ManifestType 'version', ManifestVersion '1.9.0'"),
            ('ORVANE.WikiTextConverter.yaml', 'manifest.version.1.6.0', 'manifest.version.1.5.0',
             'its first line does not name the schema'),
        ]
        for name, old, new, said in cases:
            with self.subTest(manifest=name, fault=new[:40]):
                self.assertIn(old, self.texts[name])
                with tempfile.TemporaryDirectory() as folder:
                    for other, text in self.texts.items():
                        with open(os.path.join(folder, other), 'w', encoding='utf-8') as f:
                            f.write(text.replace(old, new, 1) if other == name else text)
                    checked = self.check(folder)
                self.assertEqual(checked.returncode, 1, checked.stderr)
                self.assertIn(said, checked.stderr)
                self.assertIn(name, checked.stderr)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    SOURCE_DIR, VERSION = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
