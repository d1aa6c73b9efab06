#!/usr/bin/env python3
"""Every C++ file of the tree as clang-format writes it, in the tree's own
style (SOURCE_DIR/.clang-format, wherever the files are).

usage: format_check.py CLANG_FORMAT SOURCE_DIR [FILE...]

Without FILEs: every *.cpp and *.h that git tracks in SOURCE_DIR, else,
outside a git checkout, every such file below it but build/.
"""
import os
import subprocess
import sys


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


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    clang_format, source_dir, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    files = files or tracked_files(source_dir)
    if not files:
        print(f'format_check: no C++ files in {source_dir}', file=sys.stderr)
        return 2
    style = '--style=file:' + os.path.join(source_dir, '.clang-format')
    failed = False
    # A few hundred files at a call keeps the command line short.
    for start in range(0, len(files), 200):
        run = subprocess.run([clang_format, '--dry-run', '--Werror', style, *files[start:start + 200]])
        failed |= run.returncode != 0
    if failed:
        print('format_check: the files above differ from what clang-format writes', file=sys.stderr)
        return 1
    print(f'{len(files)} files as clang-format writes them')
    return 0


if __name__ == '__main__':
    sys.exit(main())
