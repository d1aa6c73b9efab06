#!/usr/bin/env python3
"""Times orvane-page on a pair of tables of ENTRIES entries, shaped like the
game's (one entry in ten over several lines: the English with a \\n escape
and a two-tab indent, the Japanese with raw breaks, a blank line and a
16-space indent), against a yardstick: `cat` of the two tables to the same
disk, the least any program doing the whole job must do. Runs in turn, a
fresh OUT on the disk each run; prints the medians of wall time, of the
ratio to the yardstick, and orvane-page's peak memory as a multiple of the
tables' size.

usage: scripts/bench-page.py ORVANE_PAGE [ENTRIES] [RUNS]   (defaults: 1000000 7)
  BENCH_ENCODING=cp932   the page's encoding (default utf-8)
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def table(texts):
    parts = ['<?xml version="1.0" encoding="utf-8"?>\n<string_table>\n']
    for k, text in enumerate(texts):
        parts.append(f'\t<string id="st_{k}">\n\t\t<text>{text}</text>\n\t</string>\n')
    parts.append('</string_table>\n')
    return ''.join(parts)


def make_tables(work, entries):
    english, japanese = [], []
    for k in range(entries):
        if k % 10 == 0:
            english.append(f'\\n%c[ui_gray_1]Item {k} of the zone, made by hand.\\n \\n\n'
                           f'\t\t%c[ui_gray_2]CHARACTERISTICS:\\n')
            japanese.append(f'%c[ui_gray_1]ゾーンの品 {k}、手作り。\n\n\\n%c[ui_gray_2]特性 :   \n'
                            f'                \\n')
        else:
            english.append(f'Item {k} of the zone')
            japanese.append(f'ゾーンの品 {k}')
    paths = os.path.join(work, 'eng.xml'), os.path.join(work, 'jpn.xml')
    for path, texts in zip(paths, (english, japanese)):
        with open(path, 'w', encoding='utf-8') as f:
            f.write(table(texts))
    return paths


def timed(command, out):
    """Wall seconds and peak resident kilobytes of one run, OUT fresh."""
    if os.path.exists(out):
        os.remove(out)
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    with open(os.devnull, 'wb') as devnull:
        subprocess.run(command, check=True, stderr=devnull, stdout=devnull)
    wall = time.perf_counter() - start
    return wall, max(before, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)


def main():
    program = sys.argv[1]
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    encoding = os.environ.get('BENCH_ENCODING', 'utf-8')
    with tempfile.TemporaryDirectory(dir=os.environ.get('TMPDIR', '/tmp')) as work:
        english, japanese = make_tables(work, entries)
        tables_kb = (os.path.getsize(english) + os.path.getsize(japanese)) / 1024
        out = os.path.join(work, 'page.txt')
        page_times, cat_times, ratios, peaks = [], [], [], []
        for _ in range(runs):
            cat, _ = timed(['sh', '-c', f'cat "{english}" "{japanese}" > "{out}"'], out)
            # Each run in its own process, so that ru_maxrss is its own.
            probe = subprocess.run(
                [sys.executable, '-c',
                 'import resource,subprocess,sys,time; s=time.perf_counter(); '
                 'subprocess.run(sys.argv[1:], check=True, stderr=subprocess.DEVNULL); '
                 'print(time.perf_counter()-s, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)',
                 program, f'--encoding={encoding}', english, f'--translations={japanese}', '-o', out],
                check=True, capture_output=True, text=True).stdout.split()
            page = float(probe[0])
            page_times.append(page)
            cat_times.append(cat)
            ratios.append(page / cat)
            peaks.append(int(probe[1]))
        print(f'{entries} entries, tables {tables_kb / 1024:.0f} MB, page in {encoding}, {runs} runs:')
        print(f'  orvane-page  {statistics.median(page_times):.2f} s '
              f'(spread {min(page_times):.2f}-{max(page_times):.2f})')
        print(f'  cat          {statistics.median(cat_times):.3f} s')
        print(f'  ratio        {statistics.median(ratios):.1f}x the yardstick')
        print(f'  peak memory  {statistics.median(peaks) / 1024:.0f} MB = '
              f'{statistics.median(peaks) / tables_kb:.2f}x the tables')


if __name__ == '__main__':
    main()
