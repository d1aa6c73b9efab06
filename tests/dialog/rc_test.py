#!/usr/bin/env python3
"""The resource compiler (platform/tools/rc.py) run on small scripts: code
pages it reads scripts in, names defined on its command line, the icon
files it takes, and the list of files it read that the build watches.

usage: rc_test.py RC_PY CONSTANTS_HEADER ICON_FILE
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RC_PY = CONSTANTS = ICON = None

SCRIPT = '''#include "ids.h"
#pragma code_page({code_page})
IDR_ICON ICON "app.ico"
IDD_MAIN DIALOGEX 0, 0, 100, 50
CAPTION "{caption}"
BEGIN
    DEFPUSHBUTTON "OK",IDOK,7,7,38,16
END
VS_VERSION_INFO VERSIONINFO
 FILEVERSION V_MAJOR,V_MINOR,V_PATCH,V_TWEAK
 PRODUCTVERSION 1,0,0,0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904b0"
        BEGIN
            VALUE "FileVersion", V_STRING
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
'''

VERSION_DEFINES = ['-D', 'V_MAJOR=2', '-D', 'V_MINOR=3', '-D', 'V_PATCH=4', '-D', 'V_TWEAK=5', '-D',
                   'V_STRING=2.3.4-beta']


class ResourceCompiler(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        shutil.copy(ICON, os.path.join(self.dir, 'app.ico'))
        with open(os.path.join(self.dir, 'ids.h'), 'w') as f:
            f.write('#define IDD_MAIN 100\n#define IDR_ICON 128\n')

    def tearDown(self):
        shutil.rmtree(self.dir)

    def compile(self, code_page, caption, encoding, extra=(), defines=VERSION_DEFINES):
        script = os.path.join(self.dir, f'script{code_page}.rc')
        with open(script, 'wb') as f:
            f.write(SCRIPT.format(code_page=code_page, caption=caption).encode(encoding))
        cpp = os.path.join(self.dir, f'out{code_page}.cpp')
        result = subprocess.run([sys.executable, RC_PY, script, '--constants', CONSTANTS, '--cpp', cpp,
                                 *defines, *extra], capture_output=True, text=True)
        text = None
        if result.returncode == 0:
            with open(cpp, encoding='utf-8') as f:
                text = f.read()
        return result, text

    def test_script_in_any_windows_code_page_gives_the_same_resources(self):
        _, reference = self.compile(65001, 'Привет 안녕 Grüße', 'utf-8')
        self.assertIsNotNone(reference)
        cases = [(1251, 'Привет', 'cp1251'), (949, '안녕', 'cp949'), (1252, 'Grüße', 'cp1252'),
                 (932, '変換機', 'cp932'), (936, '转换', 'gbk'), (1250, 'Zażółć', 'cp1250')]
        for code_page, caption, encoding in cases:
            with self.subTest(code_page=code_page):
                _, in_page = self.compile(code_page, caption, encoding)
                _, in_utf8 = self.compile(65001, caption, 'utf-8')
                self.assertIsNotNone(in_page)
                self.assertEqual(in_page, in_utf8)

    def test_unknown_code_page_is_an_error(self):
        result, _ = self.compile(99999, 'x', 'utf-8')
        self.assertEqual(result.returncode, 1)
        self.assertIn('code page 99999 is not supported', result.stderr)

    def test_command_line_names_fill_the_version_block(self):
        template = os.path.join(self.dir, 'version.in')
        out = os.path.join(self.dir, 'version.txt')
        with open(template, 'w') as f:
            f.write('@FILE_VERSION@ @FileVersion@\n')
        result, cpp = self.compile(65001, 'x', 'utf-8', extra=['--configure', template, out])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out) as f:
            self.assertEqual(f.read(), '2.3.4.5 2.3.4-beta\n')
        self.assertIn('{2, 3, 4, 5}', cpp)

    def test_a_name_nobody_defined_is_an_error(self):
        result, _ = self.compile(65001, 'x', 'utf-8', defines=VERSION_DEFINES[:-2])
        self.assertEqual(result.returncode, 1)
        self.assertIn("'V_STRING'", result.stderr)

    def test_an_icon_that_is_not_an_ico_file_is_an_error(self):
        with open(os.path.join(self.dir, 'app.ico'), 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n')
        result, _ = self.compile(65001, 'x', 'utf-8')
        self.assertEqual(result.returncode, 1)
        self.assertIn('app.ico is not an .ico file', result.stderr)

    def test_depfile_lists_the_header_and_the_icon(self):
        depfile = os.path.join(self.dir, 'out.d')
        result, _ = self.compile(65001, 'x', 'utf-8', extra=['--depfile', depfile])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(depfile) as f:
            target, _, deps = f.read().partition(': ')
        self.assertEqual(target, os.path.join(self.dir, 'out65001.cpp'))
        listed = deps.split()
        for name in ('ids.h', 'app.ico', 'script65001.rc'):
            self.assertIn(os.path.join(self.dir, name), listed)


if __name__ == '__main__':
    RC_PY, CONSTANTS, ICON = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
