#!/usr/bin/env python3
"""The resources of the Windows programs, as Explorer's Properties and the
loader read them (wrestool): a version block in each, 1.0.0.1, with a
Japanese and an English string block whose OriginalFilename is the file's
own name; a manifest for this architecture that asks for no elevation; and
icon 128 of the dialog with a PNG-compressed 256 px image and 32-bit images
with alpha beside the palette ones.

usage: resources_test.py VERSION ORVANE_CONVERTER_EXE ORVANE_MERGE_EXE ORVANE_PAGE_EXE
"""

import os
import struct
import subprocess
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def resource(path, kind, name=None):
    command = ['wrestool', '-x', '--raw', f'--type={kind}'] + ([f'--name={name}'] if name is not None else [])
    return subprocess.run(command + [path], capture_output=True, check=True).stdout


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


def check_version(path, version):
    name = os.path.basename(path)
    data = resource(path, 16)
    check(data, f'{name} has no version resource')
    if not data:
        return
    (key, fixed, children), _ = version_nodes(data)
    check(key == 'VS_VERSION_INFO', f'{name}: the version resource is {key!r}')
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from('<IIIIII', fixed)
    numbers = [int(n) for n in version.split('.')]
    expected = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
    check(signature == 0xFEEF04BD, f'{name}: no fixed file information')
    check((file_ms, file_ls) == expected and (product_ms, product_ls) == expected,
          f'{name}: file and product versions are not {version}')
    blocks = {}
    translations = b''
    for child_key, value, grandchildren in children:
        if child_key == 'StringFileInfo':
            for block, _, strings in grandchildren:
                blocks[block.lower()] = {k: v.decode('utf-16-le').rstrip('\0') for k, v, _ in strings}
        elif child_key == 'VarFileInfo':
            translations = b''.join(v for _, v, _ in grandchildren)
    check(set(blocks) == {'041103a4', '040904b0'}, f'{name}: string blocks {sorted(blocks)}')
    pairs = [struct.unpack_from('<HH', translations, k) for k in range(0, len(translations), 4)]
    check(pairs == [(0x411, 932), (0x409, 1200)], f'{name}: translations {pairs}')
    for block, strings in blocks.items():
        check(strings.get('OriginalFilename') == name, f'{name} {block}: OriginalFilename {strings.get("OriginalFilename")!r}')
        check(strings.get('FileVersion') == version and strings.get('ProductVersion') == version,
              f'{name} {block}: version strings {strings.get("FileVersion")!r}, {strings.get("ProductVersion")!r}')
        for field in ('CompanyName', 'FileDescription', 'ProductName', 'LegalCopyright', 'InternalName'):
            check(strings.get(field), f'{name} {block}: no {field}')
    if '041103a4' in blocks:
        check('日本語化' in blocks['041103a4'].get('FileDescription', ''), f'{name}: the Japanese description')
    if '040904b0' in blocks:
        check(blocks['040904b0'].get('FileDescription', '').isascii(), f'{name}: the English description')


def check_manifest(path):
    name = os.path.basename(path)
    manifest = resource(path, 24, 1).decode('utf-8', errors='replace')
    architecture = {0x8664: 'amd64', 0x14C: 'x86'}[machine(path)]
    check(f'processorArchitecture="{architecture}"' in manifest, f'{name}: the manifest is not for {architecture}')
    check('level="asInvoker"' in manifest, f'{name}: the manifest does not run as the invoker')


def check_icon(path):
    group = resource(path, 14, 128)
    _, kind, count = struct.unpack_from('<HHH', group)
    entries = [struct.unpack_from('<BBBBHHIH', group, 6 + 14 * k) for k in range(count)]
    found = {((width or 256), bits): ident for width, _, _, _, _, bits, _, ident in entries}
    check(kind == 1 and count == 13, f'icon 128 holds {count} images')
    for size in (256, 48, 32, 16):
        check((size, 32) in found, f'icon 128 has no 32-bit {size} px image')
    for size in (48, 32, 16):
        for bits in (24, 8, 4):
            check((size, bits) in found, f'icon 128 has no {bits}-bit {size} px image')
    if (256, 32) in found:
        check(resource(path, 3, found[(256, 32)]).startswith(b'\x89PNG'), 'the 256 px image is not PNG-compressed')


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    version, converter, merge, page = sys.argv[1:]
    for path in (converter, merge, page):
        check_version(path, version)
        check_manifest(path)
    check_icon(converter)
    for failure in failures:
        print('FAILED:', failure, file=sys.stderr)
    if not failures:
        print('the programs carry their version and manifest, the dialog its icon')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
