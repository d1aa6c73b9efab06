#!/usr/bin/env python3
"""The Windows programs and their installer as Explorer's Properties and the
loader read them, without running them (wrestool, objdump), so that it is
checked on machines that cannot run them too:

- each is an image of this architecture (PE32 for i386, PE32+ for x86-64)
  and imports only DLLs every Windows has: nothing of the compiler's
  runtime is left to find;
- each program has a version block, 1.0.0.1, with a Japanese and an English
  string block whose OriginalFilename is the file's own name; a manifest for
  this architecture that asks for no elevation; the dialog icon 128 with a
  PNG-compressed 256 px image and 32-bit images with alpha beside the
  palette ones;
- setup.exe, which cpack makes afresh, has an English and a Japanese version
  block naming the product in each language, a manifest that asks for no
  elevation, and the dialog's icon.

usage: resources_test.py VERSION ARCHITECTURE CPACK_CONFIG ORVANE_CONVERTER_EXE ORVANE_MERGE_EXE ORVANE_PAGE_EXE
         [unittest arguments]   (ARCHITECTURE: win64 or win32)
"""

import glob
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from zip_test import IMAGES, pe_image

VERSION = ARCHITECTURE = CPACK_CONFIG = CONVERTER = MERGE = PAGE = None
OBJDUMP = {'win64': 'x86_64-w64-mingw32-objdump', 'win32': 'i686-w64-mingw32-objdump'}
# What every Windows this project runs on has in its system folder.
SYSTEM_DLLS = {'advapi32.dll', 'comctl32.dll', 'comdlg32.dll', 'gdi32.dll', 'kernel32.dll', 'msvcrt.dll', 'ole32.dll',
               'oleaut32.dll', 'shell32.dll', 'shlwapi.dll', 'user32.dll', 'version.dll'}
PRODUCT_NAMES = {1033: 'ORVANE Wiki Text Converter', 1041: 'ORVANE WIKI テキスト変換機'}


def resource(path, kind, name=None, language=None):
    command = ['wrestool', '-x', '--raw', f'--type={kind}'] + ([f'--name={name}'] if name is not None else [])
    command += [f'--language={language}'] if language is not None else []
    return subprocess.run(command + [path], capture_output=True, check=True).stdout


def string_blocks(data):
    """{block name: {key: text}} and the translation pairs of a version resource."""
    (key, fixed, children), _ = version_nodes(data)
    blocks = {}
    translations = b''
    for child_key, value, grandchildren in children:
        if child_key == 'StringFileInfo':
            for block, _, strings in grandchildren:
                blocks[block.lower()] = {k: v.decode('utf-16-le').rstrip('\0') for k, v, _ in strings}
        elif child_key == 'VarFileInfo':
            translations = b''.join(v for _, v, _ in grandchildren)
    pairs = [struct.unpack_from('<HH', translations, k) for k in range(0, len(translations), 4)]
    return key, fixed, blocks, pairs


def imports(path):
    out = subprocess.run([OBJDUMP[ARCHITECTURE], '-p', path], capture_output=True, check=True, text=True).stdout
    return {line.split(':', 1)[1].strip().lower() for line in out.splitlines() if line.strip().startswith('DLL Name:')}


def check_image(test, path):
    name = os.path.basename(path)
    machine, magic, _ = pe_image(path)
    test.check((machine, magic) == IMAGES[ARCHITECTURE],
               f'{name} is machine {machine:#x}, optional header {magic:#x}, not {ARCHITECTURE}')
    found = imports(path)
    test.check(found and found <= SYSTEM_DLLS, f'{name} imports {sorted(found - SYSTEM_DLLS)} beside the system DLLs')


def version_nodes(data, at=0):
    """A VS_VERSIONINFO tree: (key, value bytes, children) from `at`."""
    length, value_length, kind = struct.unpack_from('<HHH', data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end:key_end + 2] != b'\0\0':
        key_end += 2
    key = data[key_at:key_end].decode('utf-16-le')
    value_at = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = (value_at + value_bytes + 3) & ~3
    while child < end:
        node, child_length = version_nodes(data, child)
        children.append(node)
        child = (child + child_length + 3) & ~3
    return (key, value, children), length


def machine(path):
    with open(path, 'rb') as f:
        data = f.read(4096)
    at = struct.unpack_from('<I', data, 0x3C)[0]
    return struct.unpack_from('<H', data, at + 4)[0]


def check_version(test, path, version):
    name = os.path.basename(path)
    data = resource(path, 16)
    test.check(data, f'{name} has no version resource')
    if not data:
        return
    key, fixed, blocks, pairs = string_blocks(data)
    test.check(key == 'VS_VERSION_INFO', f'{name}: the version resource is {key!r}')
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from('<IIIIII', fixed)
    numbers = [int(n) for n in version.split('.')]
    expected = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
    test.check(signature == 0xFEEF04BD, f'{name}: no fixed file information')
    test.check((file_ms, file_ls) == expected and (product_ms, product_ls) == expected,
          f'{name}: file and product versions are not {version}')
    test.check(set(blocks) == {'041103a4', '040904b0'}, f'{name}: string blocks {sorted(blocks)}')
    test.check(pairs == [(0x411, 932), (0x409, 1200)], f'{name}: translations {pairs}')
    for block, strings in blocks.items():
        test.check(strings.get('OriginalFilename') == name, f'{name} {block}: OriginalFilename {strings.get("OriginalFilename")!r}')
        test.check(strings.get('FileVersion') == version and strings.get('ProductVersion') == version,
              f'{name} {block}: version strings {strings.get("FileVersion")!r}, {strings.get("ProductVersion")!r}')
        for field in ('CompanyName', 'FileDescription', 'ProductName', 'LegalCopyright', 'InternalName'):
            test.check(strings.get(field), f'{name} {block}: no {field}')
    if '041103a4' in blocks:
        test.check('日本語化' in blocks['041103a4'].get('FileDescription', ''), f'{name}: the Japanese description')
    if '040904b0' in blocks:
        test.check(blocks['040904b0'].get('FileDescription', '').isascii(), f'{name}: the English description')


def check_manifest(test, path):
    name = os.path.basename(path)
    manifest = resource(path, 24, 1).decode('utf-8', errors='replace')
    architecture = {0x8664: 'amd64', 0x14C: 'x86'}[machine(path)]
    test.check(f'processorArchitecture="{architecture}"' in manifest, f'{name}: the manifest is not for {architecture}')
    test.check('level="asInvoker"' in manifest, f'{name}: the manifest does not run as the invoker')


def check_icon(test, path, name=128):
    group = resource(path, 14, name)
    _, kind, count = struct.unpack_from('<HHH', group)
    entries = [struct.unpack_from('<BBBBHHIH', group, 6 + 14 * k) for k in range(count)]
    found = {((width or 256), bits): ident for width, _, _, _, _, bits, _, ident in entries}
    test.check(kind == 1 and count == 13, f'icon {name} holds {count} images')
    for size in (256, 48, 32, 16):
        test.check((size, 32) in found, f'icon 128 has no 32-bit {size} px image')
    for size in (48, 32, 16):
        for bits in (24, 8, 4):
            test.check((size, bits) in found, f'icon {name} has no {bits}-bit {size} px image')
    if (256, 32) in found:
        test.check(resource(path, 3, found[(256, 32)]).startswith(b'\x89PNG'), 'the 256 px image is not PNG-compressed')


def check_installer(test, path, version):
    check_image(test, path)
    for language, product in PRODUCT_NAMES.items():
        data = resource(path, 16, 1, language)
        test.check(data, f'setup.exe has no version block in language {language}')
        if not data:
            continue
        _, _, blocks, pairs = string_blocks(data)
        block = f'{language:04x}04b0'
        strings = blocks.get(block, {})
        test.check((language, 1200) in pairs, f'setup.exe {language}: translations {pairs}')
        test.check(strings.get('ProductName') == product, f'setup.exe {block}: ProductName {strings.get("ProductName")!r}')
        test.check(strings.get('FileVersion') == version, f'setup.exe {block}: FileVersion {strings.get("FileVersion")!r}')
        for field in ('CompanyName', 'FileDescription', 'LegalCopyright'):
            test.check(strings.get(field), f'setup.exe {block}: no {field}')
    manifest = resource(path, 24, 1).decode('utf-8', errors='replace')
    test.check('level="asInvoker"' in manifest, 'setup.exe asks for more than the invoker\'s rights')
    test.check('Microsoft.Windows.Common-Controls' in manifest, 'setup.exe does not take the common controls 6')
    check_icon(test, path, 103)


class Resources(unittest.TestCase):
    def check(self, condition, what):
        # Every check is reported, not only the first that fails.
        with self.subTest(what):
            self.assertTrue(condition, what)

    def test_version_blocks(self):
        for path in (CONVERTER, MERGE, PAGE):
            check_version(self, path, VERSION)

    def test_manifests(self):
        for path in (CONVERTER, MERGE, PAGE):
            check_manifest(self, path)

    def test_dialog_icon(self):
        check_icon(self, CONVERTER)

    def test_images_and_imports(self):
        for path in (CONVERTER, MERGE, PAGE):
            check_image(self, path)

    def test_installer(self):
        with tempfile.TemporaryDirectory() as work:
            subprocess.run(['cpack', '--config', CPACK_CONFIG, '-G', 'NSIS', '-B', work], check=True,
                           stdout=subprocess.DEVNULL)
            [installer] = glob.glob(os.path.join(work, '*-setup.exe'))
            check_installer(self, installer, VERSION)


if __name__ == '__main__':
    if len(sys.argv) < 7:
        print('\n'.join(__doc__.strip().splitlines()[-2:]), file=sys.stderr)
        sys.exit(2)
    VERSION, ARCHITECTURE, CPACK_CONFIG, CONVERTER, MERGE, PAGE = sys.argv[1:7]
    unittest.main(argv=[sys.argv[0], *sys.argv[7:]])
