#!/usr/bin/env python3
"""Writes the winget manifests of the Windows archives, for the owners to
submit to winget-pkgs: a version manifest, an installer manifest (zip with
the three programs as portable commands, one installer per archive given,
with its SHA-256) and the en-US and ja-JP locale manifests, in the layout
winget-pkgs keeps them: OUT/manifests/o/ORVANE/WikiTextConverter/VERSION/.
winget_check.py validates them against the schemas of MANIFEST_VERSION
kept in schemas/.

The download address is a placeholder until the archives are published:
https://orvane.net/converter/download/VERSION/ARCHIVE (--url-base moves it).

usage: winget.py --out DIR [--url-base URL] ARCHIVE.zip...
       (ARCHIVE is orvane-converter-VERSION-win64.zip or ...-win32.zip)
"""

import argparse
import hashlib
import os
import re
import sys
import zipfile

IDENTIFIER = 'ORVANE.WikiTextConverter'
# What the archive installs: each program, a portable command of its name.
PROGRAMS = ('orvane-merge', 'orvane-page', 'orvane-converter')
MANIFEST_VERSION = '1.6.0'
ARCHITECTURES = {'win64': 'x64', 'win32': 'x86'}
PUBLISHER = 'ORVANE Wiki Japanese Translation Project'
HOMEPAGE = 'https://orvane.net/converter/'

LOCALES = {
    'en-US': {
        'Publisher': PUBLISHER,
        'PackageName': 'ORVANE Wiki Text Converter',
        'ShortDescription': "Fold the translations on an ORVANE wiki page back into the game's text tables",
        'Description': ('Translators of ORVANE keep the game\'s text tables as wiki pages and write each Japanese '
                        'translation on the line below its <text> line. orvane-converter, a dialog, and '
                        'orvane-merge, a command-line filter, fold such a page back into table form; '
                        'orvane-page writes the page of a text table, with the translations of an older one '
                        'carried over.'),
    },
    'ja-JP': {
        'Publisher': 'ORVANE WIKI 日本語化プロジェクト',
        'PackageName': 'ORVANE WIKI テキスト変換機',
        'ShortDescription': 'Wiki の翻訳をゲームのテキストテーブルに書き戻します',
        'Description': ('ORVANE の翻訳者は、ゲームのテキストテーブルを Wiki のページとして管理し、各 <text> 行の'
                        'すぐ下の行に日本語訳を書きます。ダイアログの orvane-converter とコマンドラインの '
                        'orvane-merge は、そのようなページをテーブルの形に戻します。orvane-page は、テキスト'
                        'テーブルのページを、古いテーブルの翻訳を引き継いで書き出します。'),
    },
}


def quoted(value):
    """A YAML scalar in double quotes, which every value here may be."""
    return '"' + value.replace('\\', '\\\\').replace('"', '\\"') + '"'


def header(kind):
    return f'# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{MANIFEST_VERSION}.schema.json\n\n'


def read_archive(path):
    """(version, winget architecture, folder inside, SHA-256) of an archive."""
    name = os.path.basename(path)
    found = re.fullmatch(r'orvane-converter-([0-9.]+)-(win64|win32)\.zip', name)
    if not found:
        sys.exit(f'winget: {name} is not named orvane-converter-VERSION-win64.zip or -win32.zip')
    version, architecture = found.groups()
    folder = name[:-len('.zip')]
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
    for program in PROGRAMS:
        if f'{folder}/{program}.exe' not in names:
            sys.exit(f'winget: {name} has no {folder}/{program}.exe')
    with open(path, 'rb') as f:
        digest = hashlib.sha256(f.read()).hexdigest().upper()
    return version, ARCHITECTURES[architecture], folder, digest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--url-base', default='https://orvane.net/converter/download')
    parser.add_argument('archives', nargs='+')
    arguments = parser.parse_args()
    archives = sorted((read_archive(path) + (os.path.basename(path),) for path in arguments.archives),
                      key=lambda archive: archive[1])
    versions = {archive[0] for archive in archives}
    if len(versions) != 1:
        sys.exit(f'winget: archives of more than one version: {sorted(versions)}')
    version = versions.pop()
    folder = os.path.join(arguments.out, 'manifests', 'o', *IDENTIFIER.split('.'), version)
    os.makedirs(folder, exist_ok=True)
    common = f'PackageIdentifier: {IDENTIFIER}\nPackageVersion: {version}\n'

    files = {f'{IDENTIFIER}.yaml': header('version') + common +
             f'DefaultLocale: en-US\nManifestType: version\nManifestVersion: {MANIFEST_VERSION}\n'}
    installer = (header('installer') + common + 'InstallerType: zip\nNestedInstallerType: portable\nCommands:\n' +
                 ''.join(f'- {program}\n' for program in PROGRAMS) + 'Installers:\n')
    for _, architecture, inside, digest, name in archives:
        installer += f'- Architecture: {architecture}\n  NestedInstallerFiles:\n'
        for program in PROGRAMS:
            installer += (f'  - RelativeFilePath: {inside}\\{program}.exe\n'
                          f'    PortableCommandAlias: {program}\n')
        installer += (f'  InstallerUrl: {arguments.url_base.rstrip("/")}/{version}/{name}\n'
                      f'  InstallerSha256: {digest}\n')
    installer += f'ManifestType: installer\nManifestVersion: {MANIFEST_VERSION}\n'
    files[f'{IDENTIFIER}.installer.yaml'] = installer
    for locale, texts in LOCALES.items():
        kind = 'defaultLocale' if locale == 'en-US' else 'locale'
        text = header(kind) + common + f'PackageLocale: {locale}\n'
        for key, value in texts.items():
            text += f'{key}: {quoted(value)}\n'
        text += (f'PublisherUrl: {HOMEPAGE}\nPackageUrl: {HOMEPAGE}\nLicense: MIT\n'
                 f'LicenseUrl: https://opensource.org/licenses/MIT\n')
        if kind == 'defaultLocale':
            text += 'Moniker: orvane-merge\nTags:\n- orvane\n- translation\n- wiki\n- japanese\n'
        text += f'ManifestType: {kind}\nManifestVersion: {MANIFEST_VERSION}\n'
        files[f'{IDENTIFIER}.locale.{locale}.yaml'] = text
    for name, text in files.items():
        with open(os.path.join(folder, name), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
    print(f'winget manifests of {version} ({", ".join(a[1] for a in archives)}) in {folder}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
