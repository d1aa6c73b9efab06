#!/usr/bin/env python3
"""The Debian package the package workflow builds: lintian finds no error,
apt would install it, and its programs run from a throw-away root it is
unpacked into.

usage: deb_test.py BUILD_DIR VERSION SOURCE_DIR [unittest arguments]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.etree import ElementTree

import yaml

BUILD_DIR = VERSION = SOURCE_DIR = None
PAGE = '<string id="st_lantern">\n  <text>Storm lantern</text>\n  防風ランタン\n</string>\n'
MERGED = '<string id="st_lantern">\n  <text>防風ランタン</text>\n</string>\n'


def the_package():
    found = glob.glob(os.path.join(BUILD_DIR, f'orvane-converter_{VERSION}_*.deb'))
    if len(found) != 1:
        raise AssertionError(
            f'expected one orvane-converter_{VERSION}_*.deb in {BUILD_DIR}, found {found or "none"} '
            '(the package workflow makes it: cmake --workflow --preset package)')
    return found[0]


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


# The project's addresses are placeholders until its site is published:
# online, every one of them is unreachable, and nothing else may fail.
PLACEHOLDER_URL = 'https://orvane.net/converter/'
PLACEHOLDER_TAGS = {'url-not-reachable', 'screenshot-image-not-found'}

# Lintian's tags the package is known to carry, each with why it stays;
# any other tag, an information tag included, fails.
LINTIAN_ALLOWED = {
}


class Lintian(unittest.TestCase):
    def test_reports_no_tag_but_those_stated(self):
        # Every level lintian has: errors, warnings, information, pedantic
        # and experimental tags.
        checked = run('lintian', '--display-info', '--pedantic', '--display-experimental', '--tag-display-limit', '0',
                      the_package())
        self.assertIn(checked.returncode, (0, 1), checked.stderr)
        tags = [line for line in checked.stdout.splitlines() if line[:3] in ('E: ', 'W: ', 'I: ', 'P: ', 'X: ')]
        unexpected = [line for line in tags if line.split()[2] not in LINTIAN_ALLOWED]
        self.assertEqual(unexpected, [], 'lintian tags no reason is stated for (tests/deb/deb_test.py, LINTIAN_ALLOWED)')

    def test_programs_carry_no_compiler_notes(self):
        # What lintian's binary-has-unneeded-section looks for, said directly.
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(['dpkg', '-x', the_package(), root], check=True)
            for name in ('orvane-converter', 'orvane-merge', 'orvane-page'):
                with self.subTest(program=name):
                    sections = run('objdump', '-h', os.path.join(root, 'usr/bin', name), check=True).stdout.split()
                    self.assertEqual([s for s in ('.comment', '.note') if s in sections], [])


class Control(unittest.TestCase):
    def field(self, name):
        return run('dpkg-deb', '-f', the_package(), name, check=True).stdout.strip()

    def test_fields(self):
        self.assertEqual(self.field('Package'), 'orvane-converter')
        self.assertEqual(self.field('Version'), VERSION)
        self.assertEqual(self.field('Architecture'), run('dpkg', '--print-architecture').stdout.strip())
        self.assertIn('libqt6widgets6', self.field('Depends'))
        self.assertEqual(self.field('Recommends'),
                         'fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic')

    def test_every_file_belongs_to_root(self):
        listing = run('dpkg-deb', '-c', the_package(), check=True).stdout.splitlines()
        self.assertTrue(listing)
        self.assertEqual([line for line in listing if line.split()[1] != 'root/root'], [])

    def test_apt_would_install_it(self):
        # Every dependency resolvable on this system.
        simulated = run('apt-get', 'install', '--simulate', '-qq', the_package())
        self.assertEqual(simulated.returncode, 0, simulated.stderr)


class Unpacked(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix='orvane-deb.')
        subprocess.run(['dpkg', '-x', the_package(), cls.root], check=True)
        cls.usr = os.path.join(cls.root, 'usr')
        cls.merge = os.path.join(cls.usr, 'bin', 'orvane-merge')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def write(self, name, text):
        path = os.path.join(self.root, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        return path

    def test_versions_are_the_projects(self):
        for name in ('orvane-merge', 'orvane-page', 'orvane-converter'):
            with self.subTest(program=name):
                shown = run('env', '-i', os.path.join(self.usr, 'bin', name), '--version').stdout
                self.assertEqual(shown.splitlines()[0], f'{name} {VERSION}')
                self.assertIn('NO WARRANTY', shown)

    def test_help_reports_bugs_where_the_metadata_says(self):
        metainfo = ElementTree.parse(os.path.join(self.usr, 'share/metainfo/net.orvane.converter.metainfo.xml'))
        urls = {url.get('type'): url.text for url in metainfo.getroot().iter('url')}
        homepage = run('dpkg-deb', '-f', the_package(), 'Homepage', check=True).stdout.strip()
        self.assertEqual(urls['homepage'], homepage)
        for name in ('orvane-merge', 'orvane-page', 'orvane-converter'):
            with self.subTest(program=name):
                shown = run('env', '-i', 'LC_ALL=C.UTF-8', os.path.join(self.usr, 'bin', name), '--help').stdout
                self.assertTrue(shown.endswith(f"\n\nReport bugs to: <{urls['bugtracker']}>\n"
                                               f"ORVANE Wiki Text Converter home page: <{homepage}>\n"), shown)

    def test_bash_completion_offers_what_each_program_takes(self):
        for name in ('orvane-merge', 'orvane-page'):
            with self.subTest(program=name):
                # Where bash-completion looks for it.
                completion = os.path.join(self.usr, 'share/bash-completion/completions', name)
                checked = run('bash', os.path.join(SOURCE_DIR, 'tests/cli/completion_test.sh'), completion,
                              os.path.join(self.usr, 'bin', name))
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_merges_a_page(self):
        page = self.write('page.txt', PAGE)
        table = os.path.join(self.root, 'table.txt')
        checked = run(self.merge, '--check', '-o', table, page)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        with open(table, encoding='utf-8') as f:
            self.assertEqual(f.read(), MERGED)

    def test_messages_from_the_packaged_catalogue(self):
        # Found beside the unpacked programs; FILE:LINE: warning: stays as it is.
        self.assertTrue(os.path.isfile(os.path.join(self.usr, 'share/locale/ja/LC_MESSAGES/orvane.mo')))
        untranslatable = self.write('untranslatable.txt', '<text></text>\nHi\n')
        converter = os.path.join(self.usr, 'bin', 'orvane-converter')
        page_program = os.path.join(self.usr, 'bin', 'orvane-page')
        table = self.write('eng.xml', '<string id="a">\n<text>Hi</text>\n</string>\n')
        cases = [
            (['LC_ALL=ja_JP.UTF-8'], [self.merge, '--frobnicate'], 2,
             "orvane-merge: 不明なオプション '--frobnicate' です (--help を参照してください)"),
            (['LANGUAGE=ja', 'LC_ALL=C.UTF-8'], [self.merge, untranslatable], 0,
             f'{untranslatable}:1: warning: 2 行目の翻訳は適用されませんでした: この行には置き換えるテキストがありません'),
            (['LC_ALL=ja_JP.UTF-8'], [converter], 1,
             'orvane-converter: ディスプレイを開けません: DISPLAY が設定されていません'),
            (['LC_ALL=C.UTF-8'], [self.merge, '--frobnicate'], 2,
             "orvane-merge: unknown option '--frobnicate' (see --help)"),
            (['LC_ALL=ja_JP.UTF-8'], [page_program, '-o', os.path.join(self.root, 'eng-page.txt'), table], 0,
             f'{table}: 1 項目: 引き継ぎ 0、変更 0、新規 1、削除 0、省略 0'),
        ]
        for environment, command, status, message in cases:
            with self.subTest(environment=environment, command=command[1:]):
                said = run('env', '-i', *environment, *command, stdin=subprocess.DEVNULL)
                self.assertEqual((said.returncode, said.stderr.strip()), (status, message))

    def test_desktop_entry_validates(self):
        checked = run('desktop-file-validate', os.path.join(self.usr, 'share/applications/net.orvane.converter.desktop'))
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_metainfo_validates_as_online_but_for_the_placeholder_addresses(self):
        # The whole validation, pedantic hints and the checks of every address
        # included, as a validator online makes it; in a network namespace of
        # its own, so that the addresses are looked up and fail the same way
        # everywhere, and nothing leaves the machine.
        metainfo = os.path.join(self.usr, 'share/metainfo/net.orvane.converter.metainfo.xml')
        command = ['appstreamcli', 'validate', '--pedantic', '--format', 'yaml', metainfo]
        if run('unshare', '--net', '--map-root-user', 'true').returncode != 0:
            # The rest of the validation still holds; the skip says what did not run.
            checked = run(*command[:-1], '--no-net', metainfo)
            self.assertEqual((checked.returncode, checked.stdout), (0, ''), checked.stderr)
            self.skipTest('no network namespace can be made here: the addresses were not looked up')
        checked = run('unshare', '--net', '--map-root-user', *command)
        report = yaml.safe_load(checked.stdout)
        self.assertIsInstance(report, dict, checked.stdout + checked.stderr)
        issues = report.get('Issues') or []
        for issue in issues:
            print(f"{issue['severity']}: {issue['tag']}: {issue.get('hint', '')}", file=sys.stderr)
        unexpected = [issue for issue in issues
                      if not (issue['tag'] in PLACEHOLDER_TAGS and issue.get('hint', '').startswith(PLACEHOLDER_URL))]
        self.assertEqual(unexpected, [])
        # Every address is checked, and only the placeholders fail.
        self.assertEqual(sorted(issue['tag'] for issue in issues),
                         ['screenshot-image-not-found', 'url-not-reachable', 'url-not-reachable'])

    def test_screenshot_is_a_png(self):
        with open(os.path.join(self.usr, 'share/net.orvane.converter/screenshots/dialog.png'), 'rb') as f:
            self.assertEqual(f.read(8), b'\x89PNG\r\n\x1a\n')

    def test_manual_pages(self):
        for page in (f'{lang}man1/orvane-{name}' for lang in ('', 'ja/') for name in ('merge', 'page', 'converter')):
            with self.subTest(page=page):
                shown = run('man', '-l', os.path.join(self.usr, 'share/man', page + '.1.gz'),
                            env=dict(os.environ, LC_ALL='C.UTF-8'))
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertIn('orvane', shown.stdout)

    def test_installed_dialog_merges(self):
        # In a virtual X server, as the dialog tests run the built one.
        shown = run(sys.executable, os.path.join(SOURCE_DIR, 'tests/dialog/screenshot.py'),
                    os.path.join(self.usr, 'bin', 'orvane-converter'), os.path.join(self.root, 'dialog.png'))
        self.assertEqual(shown.returncode, 0, shown.stdout + shown.stderr)


if __name__ == '__main__':
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    BUILD_DIR, VERSION, SOURCE_DIR = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
