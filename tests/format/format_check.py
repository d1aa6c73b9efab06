#!/usr/bin/env python3
"""Every C++ file of the tree as clang-format writes it, in the tree's own
style (SOURCE_DIR/.clang-format, wherever the files are); and the check
itself fails on a file written against that style (misformatted.cpp.in,
copied in as a .cpp).

Without a git checkout, every *.cpp and *.h below SOURCE_DIR but build/.

Usage: format_check.py CLANG_FORMAT SOURCE_DIR [unittest arguments]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CLANG_FORMAT = None
ROOT = None


def tracked_files(source_dir):
    try:
        listed = subprocess.run(['git', '-C', source_dir, 'ls-files', '-z', '*.cpp', '*.h'],
                                check=True, capture_output=True).stdout
        return [os.path.join(source_dir, name) for name in listed.decode().split('\0') if name]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, subfolders, names in os.walk(source_dir):
            subfolders[:] = [d for d in subfolders if d not in ('build', '.git', 'node_modules')]
            found += [os.path.join(folder, n) for n in names if n.endswith(('.cpp', '.h'))]
        return sorted(found)


def check(files):
    """clang-format's complaints about `files`, '' when it has none."""
    style = '--style=file:' + os.path.join(ROOT, '.clang-format')
    complaints = []
    # A few hundred files at a call keeps the command line short.
    for start in range(0, len(files), 200):
        run = subprocess.run([CLANG_FORMAT, '--dry-run', '--Werror', style, *files[start:start + 200]],
                             capture_output=True, text=True)
        if run.returncode != 0:
            complaints.append(run.stderr.strip() or f'clang-format exited with {run.returncode}')
    return '\n'.join(complaints)


class Formatting(unittest.TestCase):
    def test_tree_is_as_clang_format_writes_it(self):
        files = tracked_files(ROOT)
        self.assertTrue(files, f'no C++ files in {ROOT}')
        complaints = check(files)
        self.assertEqual(complaints, '', 'these differ from what clang-format writes')

    def test_misformatted_file_is_found(self):
        with tempfile.TemporaryDirectory() as work:
            fixture = os.path.join(work, 'misformatted.cpp')
            shutil.copyfile(os.path.join(HERE, 'misformatted.cpp.in'), fixture)
            # Beside a well-formatted file, only the fixture is named.
            tidy = os.path.join(work, 'tidy.cpp')
            with open(tidy, 'w', encoding='utf-8') as f:
                f.write('int main() { return 0; }\n')
            complaints = check([tidy, fixture])
        self.assertRegex(complaints, r'misformatted\.cpp:1:\d+: error: code should be clang-formatted')
        self.assertNotIn('tidy.cpp', complaints)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    CLANG_FORMAT, ROOT = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
