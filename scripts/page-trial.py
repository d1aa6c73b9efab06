#!/usr/bin/env python3
"""Tries orvane-page and orvane-merge on the game's real tables as a
translator would: for each English table and its Japanese one, the page
with the Japanese as translations, merged untouched, must give back every
Japanese entry exactly; the page without translations, merged untouched,
must give back the English table byte for byte (in UTF-8, its declaration
naming UTF-8). Entries are read here with a reader of its own, not the
programs'. Prints one line per table and exits 1 on any difference.

usage: scripts/page-trial.py ORVANE_PAGE ORVANE_MERGE [TABLES_DIR]
  TABLES_DIR: by default ../shared/realdata beside the checkout; pairs are
  *eng_st_NAME.xml with *jpn_st_NAME.xml.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile


def entries(table):
    """id -> texts, in table order, comments dropped."""
    table = re.sub(rb'<!--.*?-->', b'', table, flags=re.S)
    found = {}
    for element in re.finditer(rb'<string\s+id\s*=\s*"([^"]*)"\s*>(.*?)</string>', table, re.S):
        text = re.search(rb'<text>(.*?)</text>', element.group(2), re.S)
        if text:
            found.setdefault(element.group(1), []).append(text.group(1))
    return found


def run(*command):
    result = subprocess.run(command, capture_output=True)
    if result.returncode not in (0, 1):
        sys.exit(f'{command[0]} failed: {result.stderr.decode(errors="replace")}')
    return result


def as_utf8(table):
    declared = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', table)
    try:
        text = table.decode('utf-8')
    except UnicodeDecodeError:
        text = table.decode(declared.group(1).decode())
    return re.sub(r'(<\?xml[^>]*encoding=")[^"]+', r'\1UTF-8', text, count=1).encode()


def main():
    page_program, merge_program = sys.argv[1:3]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    tables = sys.argv[3] if len(sys.argv) > 3 else os.path.join(root, '..', 'shared', 'realdata')
    failed = False
    tried = 0
    with tempfile.TemporaryDirectory() as work:
        for english in sorted(glob.glob(os.path.join(tables, '*eng_st_*.xml'))):
            name = english.split('eng_st_')[1]
            japanese = glob.glob(os.path.join(tables, f'*jpn_st_{name}'))
            if not japanese:
                continue
            tried += 1
            page = os.path.join(work, 'page.txt')
            made = run(page_program, '--encoding=utf-8', english, f'--translations={japanese[0]}', '-o', page)
            merged = run(merge_program, '--encoding=utf-8', page).stdout
            wanted = entries(open(japanese[0], 'rb').read())
            got = entries(merged)
            total = same = 0
            wrong = []
            for key, texts in entries(open(english, 'rb').read()).items():
                if key not in wanted:
                    continue
                for k in range(len(texts)):
                    total += 1
                    # An id the English gives twice takes the Japanese one's last translation.
                    if k < len(got.get(key, [])) and got[key][k] == wanted[key][min(k, len(wanted[key]) - 1)]:
                        same += 1
                    else:
                        wrong.append(key.decode())
            run(page_program, '--encoding=utf-8', english, '-o', page)
            untouched = run(merge_program, '--encoding=utf-8', page).stdout == as_utf8(open(english, 'rb').read())
            summary = made.stderr.decode().strip().splitlines()[-1].split(': ', 1)[1]
            print(f'{name}: {same}/{total} Japanese entries given back; untranslated page merged back '
                  f'{"byte for byte" if untouched else "WITH CHANGES"}; {summary}')
            if wrong:
                print(f'  not given back: {", ".join(wrong[:10])}')
            failed |= bool(wrong) or not untouched
    if not tried:
        sys.exit(f'no pair of English and Japanese tables in {tables}')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
