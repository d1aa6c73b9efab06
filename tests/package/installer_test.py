#!/usr/bin/env python3
"""The Windows installer under wine, as a user meets it: cpack makes it
afresh, and an older build of it too. The older one is installed silently
in Japanese, then the new one over it in English with /ADDTOPATH:

- one uninstall entry, under the same key, with the new version, the
  publisher and the icon; one Start-menu entry, named in the language of
  the last install, that opens the dialog; nothing asked for administrator
  rights (everything is under the user's profile and HKCU);
- orvane-merge runs from where it was put, and from PATH's folder;
- the dialog starts from there and shows its window;
- a silent uninstall leaves no file, folder, shortcut, registry key or PATH
  entry behind;
- installed in Japanese into a folder of the user's choosing, its name in
  Japanese with spaces, the programs speak Japanese there, and uninstalling
  removes the folders the install made, and only those.

usage: installer_test.py CPACK_CONFIG VERSION ARCHITECTURE WINE_RUN_SCRIPT [unittest arguments]
"""

import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
OUR_KEY = KEY + r'\ORVANE.WikiTextConverter'
JA = 'ja_JP.UTF-8'
EN = 'C.UTF-8'
SHORTCUTS = {JA: 'ORVANE WIKI テキスト変換機.lnk', EN: 'ORVANE Wiki Text Converter.lnk'}
# Chosen folders: (the folders there before, the folder chosen), each under C:\.
CHOSEN = [
    ([], r'翻訳 ツール\ORVANE 変換 ①'),
    (['既存'], r'既存\新規\ORVANE'),
]

CONFIG = VERSION = ARCHITECTURE = WINE_RUN = None


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return condition()


class Wine:
    def __init__(self, wine_run):
        self.wine_run = wine_run
        # No menu entries of the host made for the shortcuts.
        self.env = dict(os.environ, WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d')
        self.env.pop('LANGUAGE', None)
        prefix_file = os.environ.get('ORVANE_WINE_PREFIX_FILE', '')
        self.prefix = os.environ.get('WINEPREFIX') or open(prefix_file).read().strip()
        # The run's own display, which wine's desktop is on (wine-prefix.sh).
        if os.path.isfile(prefix_file + '.display'):
            with open(prefix_file + '.display', encoding='utf-8') as f:
                self.env['DISPLAY'] = f.readline().strip()

    def run(self, args, locale=EN, timeout=120):
        env = dict(self.env, LANG=locale, LC_ALL=locale)
        # On a loaded machine wine's cmd now and then fails to start a program
        # it finds ("ShellExecuteEx failed: Internal error") and starts it on
        # the next try; a program that cannot start fails every try.
        for attempt in range(3):
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                result = subprocess.run([self.wine_run, *args], stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                        env=env, timeout=timeout)
                out.seek(0)
                err.seek(0)
                answer = result.returncode, out.read(), err.read()
            if b'ShellExecuteEx failed' not in answer[1] + answer[2] or attempt == 2:
                return answer

    def start(self, args):
        return subprocess.Popen([self.wine_run, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=dict(self.env, LANG=EN, LC_ALL=EN))

    def registry(self, key):
        """{value name: data} of `key`, or None when there is no such key."""
        status, out, _ = self.run(['reg', 'query', key], locale=JA)
        if status != 0:
            return None
        values = {}
        for line in out.decode('cp932', errors='replace').splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith('REG_'):
                values[parts[0]] = parts[2] if len(parts) == 3 else ''
        return values

    def subkeys(self, key):
        """The names of the keys right under `key` (reg spells the root out:
        HKEY_CURRENT_USER\\...)."""
        status, out, _ = self.run(['reg', 'query', key], locale=JA)
        lines = out.decode('cp932', errors='replace').splitlines() if status == 0 else []
        below = key.split('\\', 1)[1].upper() + '\\'
        return [line.strip().rsplit('\\', 1)[1] for line in lines if below in line.strip().upper()]

    def unix(self, windows_path):
        """The host path of C:\\... in the prefix."""
        return os.path.join(self.prefix, 'drive_c', *windows_path[3:].split('\\'))

    def profile(self, *parts):
        [user] = glob.glob(os.path.join(self.prefix, 'drive_c', 'users', '*', 'AppData')) or [None]
        return os.path.join(user, *parts) if user else None


def make_installers(config, version, work):
    """The installer of this build, and one of an older version."""
    old_version = '.'.join(version.split('.')[:-1] + ['0'])
    made = {}
    for name, options in (('new', []), ('old', ['-D', f'CPACK_PACKAGE_VERSION={old_version}'])):
        folder = os.path.join(work, name)
        subprocess.run(['cpack', '--config', config, '-G', 'NSIS', '-B', folder, *options], check=True,
                       stdout=subprocess.DEVNULL)
        [made[name]] = glob.glob(os.path.join(folder, '*-setup.exe'))
    return made, old_version


def start_menu(wine):
    folder = wine.profile('Roaming', 'Microsoft', 'Windows', 'Start Menu', 'Programs')
    return sorted(name for name in os.listdir(folder) if name.startswith('ORVANE')) if folder and os.path.isdir(
        folder) else []


class Installer(unittest.TestCase):
    def check(self, condition, what):
        # Every check is reported, not only the first that fails.
        with self.subTest(what):
            self.assertTrue(condition, what)
        return condition

    def test_install_upgrade_run_and_uninstall(self):
        config, version, architecture, wine_run = CONFIG, VERSION, ARCHITECTURE, WINE_RUN
        wine = Wine(wine_run)
        path_before = (wine.registry(r'HKCU\Environment') or {}).get('Path')
        with tempfile.TemporaryDirectory() as work:
            installers, old_version = make_installers(config, version, work)

            status, _, _ = wine.run([installers['old'], '/S'], locale=JA)
            self.check(status == 0, f'the older installer exited with {status}')
            entry = wine.registry(OUR_KEY) or {}
            self.check(entry.get('DisplayVersion') == old_version, f'after the older install: {entry}')
            self.check(start_menu(wine) == [SHORTCUTS[JA]], f'the Japanese install made {start_menu(wine)}')

            status, _, _ = wine.run([installers['new'], '/S', '/ADDTOPATH'], locale=EN)
            self.check(status == 0, f'the installer exited with {status}')
            ours = [key for key in wine.subkeys(KEY) if 'ORVANE' in key.upper()]
            self.check(ours == ['ORVANE.WikiTextConverter'], f'uninstall entries after the upgrade: {ours}')
            entry = wine.registry(OUR_KEY) or {}
            location = entry.get('InstallLocation', '')
            self.check(entry.get('DisplayVersion') == version, f'the entry has version {entry.get("DisplayVersion")}')
            self.check(entry.get('Publisher') == 'ORVANE Wiki Japanese Translation Project', f'publisher {entry.get("Publisher")}')
            self.check(entry.get('DisplayName') == 'ORVANE Wiki Text Converter', f'display name {entry.get("DisplayName")}')
            self.check(entry.get('DisplayIcon', '').lower().endswith('orvane-converter.exe",0'), f'icon {entry.get("DisplayIcon")}')
            self.check(entry.get('QuietUninstallString', '').endswith('" /S'), 'no quiet uninstall string')
            self.check(start_menu(wine) == [SHORTCUTS[EN]], f'the Start menu holds {start_menu(wine)}')
            # Per user: nothing under Program Files or in HKLM.
            self.check(location.upper().startswith('C:\\USERS\\') and '\\APPDATA\\LOCAL\\PROGRAMS\\' in location.upper(),
                  f'installed in {location}')
            self.check(wine.registry(r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ORVANE.WikiTextConverter')
                  is None, 'an uninstall entry in HKLM')
            path = (wine.registry(r'HKCU\Environment') or {}).get('Path', '')
            self.check(location.lower() in [part.lower() for part in path.split(';')], f'PATH is {path!r}')

            folder = wine.unix(location) if location else ''
            for name in ('orvane-converter.exe', 'orvane-merge.exe', 'orvane-page.exe', 'README.txt', 'LICENSE.txt',
                         'THIRD-PARTY-NOTICES.txt', 'uninstall.exe'):
                self.check(os.path.isfile(os.path.join(folder, name)), f'{name} is not installed')
            status, out, _ = wine.run([location + '\\orvane-merge.exe', '--version'])
            self.check(status == 0 and out.startswith(f'orvane-merge {version}'.encode()), f'--version: {status} {out[:60]!r}')
            # From PATH, as a command prompt finds it.
            with tempfile.NamedTemporaryFile(suffix='.txt', delete=False, dir=work) as page:
                page.write(b'<text>a</text>\r\nb\r\n')
            status, out, _ = wine.run(['cmd', '/c', 'orvane-merge', 'Z:' + page.name.replace('/', '\\')])
            self.check((status, out) == (0, b'<text>b</text>\r\n'), f'orvane-merge from PATH: {status} {out!r}')

            converter = wine.start([location + '\\orvane-converter.exe'])
            try:
                shown = wait_for(lambda: subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(converter.pid),
                                                         '--name', 'ORVANE WIKI'], capture_output=True, env=wine.env).stdout.split(), 30)
                self.check(shown and converter.poll() is None, 'the installed dialog did not show its window')
            finally:
                converter.terminate()
                converter.wait(timeout=30)

            status, _, _ = wine.run([location + '\\uninstall.exe', '/S'])
            self.check(status == 0, f'the uninstaller exited with {status}')
            # The uninstaller runs on from a copy of itself in the temporary folder.
            wait_for(lambda: not os.path.exists(folder) and wine.registry(OUR_KEY) is None, 60)
            self.check(not os.path.exists(folder), f'left behind: {os.listdir(folder) if os.path.exists(folder) else ""}')
            self.check(wine.registry(OUR_KEY) is None, 'the uninstall entry is left')
            self.check(start_menu(wine) == [], f'shortcuts left: {start_menu(wine)}')
            path_after = (wine.registry(r'HKCU\Environment') or {}).get('Path')
            self.check(path_after == path_before, f'PATH was {path_before!r} and is now {path_after!r}')

    def test_chosen_folder_in_japanese(self):
        wine = Wine(WINE_RUN)
        drive = os.path.join(wine.prefix, 'drive_c')
        with tempfile.TemporaryDirectory() as work:
            installers, _ = make_installers(CONFIG, VERSION, work)
            setup = 'Z:' + installers['new'].replace('/', '\\')
            for existing, chosen in CHOSEN:
                with self.subTest(chosen):
                    for folder in existing:
                        os.makedirs(os.path.join(drive, folder))
                    location = 'C:\\' + chosen
                    # /D= takes the rest of the command line as it is, spaces
                    # and all, which cmd passes on unquoted.
                    status, _, _ = wine.run(['cmd', '/c', f'{setup} /S /D={location}'], locale=JA)
                    self.check(status == 0, f'the installer exited with {status}')
                    folder = wine.unix(location)
                    self.check(os.path.isfile(os.path.join(folder, 'orvane-merge.exe')), f'nothing installed in {location}')
                    entry = wine.registry(OUR_KEY) or {}
                    self.check(entry.get('DisplayName') == 'ORVANE WIKI テキスト変換機', f'display name {entry.get("DisplayName")}')
                    self.check(start_menu(wine) == [SHORTCUTS[JA]], f'the Start menu holds {start_menu(wine)}')
                    status, _, err = wine.run([location + '\\orvane-merge.exe', 'C:\\no such page.txt'], locale=JA)
                    said = err.decode('cp932', errors='replace')
                    self.check(status != 0 and any('\u3040' <= c <= '\u9fff' for c in said), f'in Japanese: {said!r}')

                    status, _, _ = wine.run([location + '\\uninstall.exe', '/S'], locale=JA)
                    self.check(status == 0, f'the uninstaller exited with {status}')
                    # The highest folder the install made.
                    made = os.path.join(drive, *chosen.split('\\')[:len(existing) + 1])
                    wait_for(lambda: not os.path.exists(made), 60)
                    self.check(not os.path.exists(made), f'left behind: {made}')
                    for folder in existing:
                        self.check(os.path.isdir(os.path.join(drive, folder)), f'C:\\{folder}, there before, is gone')
                        os.rmdir(os.path.join(drive, folder))
                    self.check(wine.registry(OUR_KEY) is None, 'the uninstall entry is left')


if __name__ == '__main__':
    if len(sys.argv) < 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    CONFIG, VERSION, ARCHITECTURE, WINE_RUN = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]])
