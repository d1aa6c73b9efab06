#!/usr/bin/env python3
"""The end of scripts/test.sh: for each workflow, how many of its tests
passed, failed and were skipped, the names of those that failed or were
skipped, and why these were skipped (the line each said), from the JUnit
file its test preset writes (build/WORKFLOW/test-results.xml). The last
line adds them up.

usage: test_summary.py ROOT WORKFLOW=STATUS...   (STATUS: cmake --workflow's exit status)
"""

import collections
import os
import sys
import xml.etree.ElementTree as ElementTree


def results(path):
    """(passed, failed, {reason: [skipped test]}) of one JUnit file."""
    passed, failed, skipped = [], [], collections.defaultdict(list)
    for case in ElementTree.parse(path).getroot().iter('testcase'):
        name = case.get('name')
        if case.find('skipped') is not None or case.get('status') in ('notrun', 'disabled'):
            output = case.findtext('system-out') or ''
            said = [line.strip() for line in output.splitlines() if line.strip().startswith('skipped:')]
            reason = said[0].removeprefix('skipped:').strip() if said else case.find('skipped').get('message', '')
            skipped[reason].append(name)
        elif case.find('failure') is not None or case.find('error') is not None or case.get('status') == 'fail':
            failed.append(name)
        else:
            passed.append(name)
    return passed, failed, skipped


def main(root, runs):
    workflows = [(name, int(status)) for name, status in (run.rsplit('=', 1) for run in runs)]
    width = max(len(name) for name, _ in workflows)
    totals = [0, 0, 0]
    print('== Summary')
    for workflow, status in workflows:
        path = os.path.join(root, 'build', workflow, 'test-results.xml')
        if not os.path.isfile(path):
            if status:
                # Counted as one failure, so that the total does not read as a pass.
                print(f'{workflow:<{width}}  failed before its tests (configure, build or package step)')
                totals[1] += 1
            else:
                print(f'{workflow:<{width}}  has no tests')
            continue
        passed, failed, skipped = results(path)
        count = sum(len(names) for names in skipped.values())
        print(f'{workflow:<{width}}  {len(passed)} passed, {len(failed)} failed, {count} skipped')
        if failed:
            print(f'{"":<{width}}    failed: {", ".join(failed)}')
        for reason, names in skipped.items():
            print(f'{"":<{width}}    skipped, {reason}: {", ".join(names)}')
        totals = [totals[0] + len(passed), totals[1] + len(failed), totals[2] + count]
    print(f'Total: {totals[0]} passed, {totals[1]} failed, {totals[2]} skipped')


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2:])
