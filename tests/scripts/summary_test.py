#!/usr/bin/env python3
"""scripts/test_summary.py on JUnit files as ctest writes them: counts per
workflow, the names of failed and skipped tests with the line a skipped one
said, a workflow that failed before its tests, one without tests, and the
closing line that adds them up.

usage: summary_test.py TEST_SUMMARY_PY [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import unittest

SUMMARY = None

JUNIT = '''<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="4" failures="1" disabled="0" skipped="2" hostname="" time="1">
  <testcase name="core_tests" classname="core_tests" time="1" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>skipped: this machine cannot run 32-bit programs
</system-out>
  </testcase>
  <testcase name="package.resources" classname="package.resources" time="1" status="run">
    <system-out>ok</system-out>
  </testcase>
  <testcase name="cli.page_win32" classname="cli.page_win32" time="1" status="fail">
    <failure message="Failed"/>
    <system-out>AssertionError</system-out>
  </testcase>
  <testcase name="dialog_tests_win32" classname="dialog_tests_win32" time="1" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>skipped: this machine cannot run 32-bit programs
</system-out>
  </testcase>
</testsuite>
'''


class Summary(unittest.TestCase):
    def test_counts_names_and_reasons(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'build', 'windows32'))
            with open(os.path.join(root, 'build', 'windows32', 'test-results.xml'), 'w') as f:
                f.write(JUNIT)
            out = subprocess.run([sys.executable, SUMMARY, root, 'windows32=1', 'web=1', 'windows-package=0'],
                                 capture_output=True, text=True, check=True).stdout
        lines = [line.strip() for line in out.splitlines()]
        for expected in (
            'windows32        1 passed, 1 failed, 2 skipped',
            'failed: cli.page_win32',
            'skipped, this machine cannot run 32-bit programs: core_tests, dialog_tests_win32',
            'web              failed before its tests (configure, build or package step)',
            'windows-package  has no tests',
        ):
            with self.subTest(expected):
                self.assertIn(expected, lines)
        self.assertEqual(lines[-1], 'Total: 1 passed, 2 failed, 2 skipped')


if __name__ == '__main__':
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    SUMMARY = sys.argv[1]
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]])
