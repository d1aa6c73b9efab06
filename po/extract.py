#!/usr/bin/env python3
"""Writes the template of every message the sources translate: the calls of
Translate, TranslateLater and TranslatePlural (singular and plural, as
ngettext's) in the
files po/POTFILES lists, C++ and JavaScript alike (%1..%9
marked as the placeholders they are, so that msgfmt --check holds each
translation to its English's). The catalogue test and scripts/update-po.sh
both extract through here.

Usage: extract.py SOURCE_DIR OUT.pot [xgettext options...]
"""
import os
import subprocess
import sys


def listed_sources(root):
    with open(os.path.join(root, 'po', 'POTFILES'), encoding='utf-8') as f:
        return [line.strip() for line in f if line.strip() and not line.startswith('#')]


def extract(root, pot, extra=()):
    """Runs xgettext; returns (status, error text)."""
    sources = listed_sources(root)
    groups = [
        (['--language=C++', '--qt'], [s for s in sources if not s.endswith('.js')]),
        (['--language=JavaScript', '--flag=Translate:1:qt-format', '--flag=TranslatePlural:1:qt-format',
          '--flag=TranslatePlural:2:qt-format'], [s for s in sources if s.endswith('.js')]),
    ]
    if os.path.exists(pot):
        os.remove(pot)
    for options, files in groups:
        if not files:
            continue
        command = ['xgettext', *options, '--keyword=', '--keyword=Translate',
                   '--keyword=TranslatePlural:1,2', '--keyword=TranslateLater', '--from-code=UTF-8', '--no-wrap',
                   *extra, '-o', pot]
        if os.path.exists(pot):
            command.append('--join-existing')
        result = subprocess.run(command + files, cwd=root, capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL='C.UTF-8'))
        if result.returncode != 0:
            return result.returncode, result.stderr.strip()
    return 0, ''


if __name__ == '__main__':
    status, error = extract(sys.argv[1], sys.argv[2], sys.argv[3:])
    if error:
        print(error, file=sys.stderr)
    sys.exit(status)
