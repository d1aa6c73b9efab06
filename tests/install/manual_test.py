#!/usr/bin/env python3
"""The manual pages against the program: every option --help lists is in
the OPTIONS section of each page, English and Japanese; each page has the
usual sections and formats without a warning from man.

Usage: manual_test.py MAN_DIR PROGRAM...
"""

import gzip
import os
import re
import subprocess
import sys

SECTIONS = {
    '': ['NAME', 'SYNOPSIS', 'DESCRIPTION', 'OPTIONS', 'EXIT STATUS', 'EXAMPLES', 'SEE ALSO'],
    'ja': ['名前', '書式', '説明', 'オプション', '終了ステータス', '例', '関連項目'],
}


def sections(roff):
    """Section title -> its roff text, with roff's escaped hyphens plain and
    its font changes gone."""
    found = {}
    title = None
    for line in re.sub(r'\\f[BIRP]', '', roff.replace('\\-', '-')).splitlines():
        if line.startswith('.SH '):
            title = line[4:].strip().strip('"')
            found[title] = ''
        elif title is not None:
            found[title] += line + '\n'
    return found


def help_options(program):
    text = subprocess.run([program, '--help'], capture_output=True, text=True, check=True,
                          env=dict(os.environ, LC_ALL='C.UTF-8')).stdout
    block = text.split('Options:\n', 1)[1].split('\n\n', 1)[0]
    options = set()
    for line in block.splitlines():
        # The option column ends where two spaces start its description.
        match = re.match(r'\s+(-\S.*?)(?:\s{2,}|$)', line)
        if match:
            options.update(re.findall(r'--?[A-Za-z][\w-]*', match.group(1)))
    return options


def main():
    man_dir, programs = sys.argv[1], sys.argv[2:]
    # Each command-line program's page describes every option its --help lists.
    options_of = {}
    failures = []
    for program in programs:
        name = os.path.basename(program)
        options_of[name + '.1.gz'] = options = help_options(program)
        if not {'-o', '--output', '--encoding', '--check', '--help', '--version'} <= options:
            failures.append(f'{name} --help lists only {sorted(options)}')
    for lang, titles in SECTIONS.items():
        folder = os.path.join(man_dir, lang, 'man1')
        for page in ['orvane-converter.1.gz'] + sorted(options_of):
            if not os.path.exists(os.path.join(folder, page)):
                failures.append(f'{folder}: no {page}')
        for name in sorted(os.listdir(folder)):
            if not name.endswith('.1.gz'):
                continue
            path = os.path.join(folder, name)
            roff = gzip.open(path, 'rt', encoding='utf-8').read()
            found = sections(roff)
            missing = [t for t in titles if t not in found]
            if missing:
                failures.append(f'{path}: no section {", ".join(missing)}')
            if name in options_of:
                described = found.get(titles[3], '')
                for option in sorted(options_of[name]):
                    if not re.search(r'(?<![\w-])' + re.escape(option) + r'(?![\w-])', described):
                        failures.append(f'{path}: {option} is in --help but not under {titles[3]}')
            example = found.get(titles[5], '')
            if '<text>' not in example:
                failures.append(f'{path}: the examples show no page fragment')
            result = subprocess.run(['man', '--warnings', '-E', 'UTF-8', '-l', '-Tutf8', '-Z', path],
                                    capture_output=True, text=True, env=dict(os.environ, LC_ALL='C.UTF-8'))
            if result.returncode != 0 or result.stderr.strip():
                failures.append(f'{path}: man says {result.stderr.strip() or result.returncode}')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
