#!/usr/bin/env python3
"""The two resource compilers give one program: a resource script compiled
by windres (the Windows build's) and by platform/tools/rc.py (the Linux
build's, as the layer loads it) holds the same dialogs field by field, each
control with the same implicit styles, the same icon images byte for byte,
and the same version block, every string block and fixed field.

usage: windres_test.py DUMP_PROGRAM RES_FILE [DUMP_PROGRAM RES_FILE...] [-- unittest arguments]
       (DUMP_PROGRAM prints what rc.py compiled, RES_FILE is windres -O res)
"""

import json
import os
import struct
import subprocess
import sys
import unittest

RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_VERSION = 3, 5, 14, 16
# The predefined control classes of a dialog template, by ordinal.
CLASSES = {0x80: 'BUTTON', 0x81: 'EDIT', 0x82: 'STATIC', 0x83: 'LISTBOX', 0x84: 'SCROLLBAR', 0x85: 'COMBOBOX'}
DS_SETFONT, DS_SHELLFONT = 0x40, 0x48


def sz_or_ord(data, at):
    """A name or ordinal of a template or resource header: (value, next offset)."""
    if struct.unpack_from('<H', data, at)[0] == 0xFFFF:
        return struct.unpack_from('<H', data, at + 2)[0], at + 4
    end = at
    while data[end:end + 2] != b'\0\0':
        end += 2
    return data[at:end].decode('utf-16-le'), end + 2


def align(at):
    return (at + 3) & ~3


def read_res(path):
    """{(type, name): data} of a .res file."""
    with open(path, 'rb') as f:
        data = f.read()
    resources, at = {}, 0
    while at < len(data):
        size, header_size = struct.unpack_from('<II', data, at)
        kind, after = sz_or_ord(data, at + 8)
        name, _ = sz_or_ord(data, after)
        if size or kind:
            key = (kind, name)
            if key in resources:
                raise AssertionError(f'{path}: {key} twice')
            resources[key] = data[at + header_size:at + header_size + size]
        at = align(at + header_size + size)
    return resources


def dialog(data):
    """A DIALOGEX template in the dump's terms."""
    version, signature, _, ex_style, style, count, x, y, cx, cy = struct.unpack_from('<HHIIIHhhhh', data)
    assert (version, signature) == (1, 0xFFFF), 'not an extended dialog template'
    menu, at = sz_or_ord(data, 26)
    window_class, at = sz_or_ord(data, at)
    caption, at = sz_or_ord(data, at)
    assert (menu, window_class) == ('', ''), 'rc.py takes no MENU or CLASS'
    font = [0, 0, 0, 1, '']
    if style & DS_SETFONT:
        size, weight, italic, charset = struct.unpack_from('<HHBB', data, at)
        face, at = sz_or_ord(data, at + 6)
        font = [size, weight, italic, charset, face]
    items = []
    for _ in range(count):
        at = align(at)
        help_id, item_ex, item_style, ix, iy, icx, icy, ident = struct.unpack_from('<IIIhhhhI', data, at)
        item_class, at = sz_or_ord(data, at + 24)
        text, at = sz_or_ord(data, at)
        extra, = struct.unpack_from('<H', data, at)
        at += 2 + extra
        assert help_id == 0 and extra == 0, 'rc.py takes no help ids or creation data'
        items.append({'id': ident, 'class': CLASSES.get(item_class, item_class), 'text': text,
                      'rect': [ix, iy, icx, icy], 'style': item_style, 'ex_style': item_ex})
    return {'style': style, 'ex_style': ex_style, 'rect': [x, y, cx, cy], 'caption': caption, 'font': font,
            'items': items}


def icon_from_group(group, resources):
    """The images of an icon group as (directory entry, image bytes)."""
    _, kind, count = struct.unpack_from('<HHH', group)
    assert kind == 1
    images = []
    for k in range(count):
        width, height, colours, _, planes, bits, size, ident = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * k)
        image = resources[(RT_ICON, ident)]
        assert len(image) == size, f'icon image {ident} is {len(image)} bytes, its entry says {size}'
        images.append(((width, height, colours, planes, bits), image))
    return images


def icon_from_file(ico):
    """The images of an .ico file as (directory entry, image bytes)."""
    _, kind, count = struct.unpack_from('<HHH', ico)
    assert kind == 1
    images = []
    for k in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from('<BBBBHHII', ico, 6 + 16 * k)
        images.append(((width, height, colours, planes, bits), ico[offset:offset + size]))
    return images


def version_nodes(data, at=0):
    """A VS_VERSIONINFO tree from `at`: ((key, value bytes, text?, children), length)."""
    length, value_length, kind = struct.unpack_from('<HHH', data, at)
    key, after = sz_or_ord(data, at + 6)
    value_at = align(after)
    value = data[value_at:value_at + (value_length * 2 if kind == 1 else value_length)]
    children, child = [], align(value_at + len(value))
    while child < at + length:
        node, child_length = version_nodes(data, child)
        children.append(node)
        child = align(child + child_length)
    return (key, value, kind == 1, children), length


def version(data):
    """A version resource in the dump's terms."""
    (key, fixed, _, children), _ = version_nodes(data)
    assert key == 'VS_VERSION_INFO'
    numbers = struct.unpack_from('<13I', fixed)
    assert numbers[0] == 0xFEEF04BD, 'no fixed file information'
    file_ms, file_ls, product_ms, product_ls = numbers[2:6]
    # The file's date (numbers[11:13]) is never written by either.
    result = {'file': [file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF],
              'product': [product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF],
              'fixed': list(numbers[6:11]), 'tables': [], 'translations': []}
    for child_key, _, _, grandchildren in children:
        if child_key == 'StringFileInfo':
            for block, _, _, strings in grandchildren:
                result['tables'].append([block, [[k, v.decode('utf-16-le').rstrip('\0')] for k, v, _, _ in strings]])
        elif child_key == 'VarFileInfo':
            for var, value, _, _ in grandchildren:
                if var == 'Translation':
                    result['translations'] = [list(struct.unpack_from('<HH', value, k))
                                              for k in range(0, len(value), 4)]
    return result


def compare(label, ours, theirs, failures):
    """Every field of `ours` (rc.py) against `theirs` (windres), named by its path."""
    if isinstance(ours, dict) and isinstance(theirs, dict):
        for key in sorted(set(ours) | set(theirs)):
            compare(f'{label}.{key}', ours.get(key), theirs.get(key), failures)
    elif isinstance(ours, list) and isinstance(theirs, list) and len(ours) == len(theirs):
        for n, (a, b) in enumerate(zip(ours, theirs)):
            compare(f'{label}[{n}]', a, b, failures)
    elif ours != theirs:
        show = (lambda v: f'0x{v:08X}') if isinstance(ours, int) and isinstance(theirs, int) and 'style' in label \
            else repr
        failures.append(f'{label}: rc.py {show(ours)}, windres {show(theirs)}')


def check(dump_program, res_path):
    name = os.path.basename(res_path)
    if not os.path.exists(res_path):
        return [f'{name} was not built: no windres found (scripts/packages.txt installs mingw-w64)']
    ours = json.loads(subprocess.run([dump_program], capture_output=True, check=True).stdout)
    resources = read_res(res_path)
    failures = []
    theirs_dialogs = {ident: dialog(data) for (kind, ident), data in resources.items() if kind == RT_DIALOG}
    ours_dialogs = {d.pop('id'): d for d in ours['dialogs']}
    for d in ours_dialogs.values():
        for item in d['items']:
            # Both take the predefined classes in any case; windres writes
            # their ordinals.
            if item['class'].upper() in CLASSES.values():
                item['class'] = item['class'].upper()
    compare(f'{name}: dialogs', ours_dialogs, theirs_dialogs, failures)
    theirs_icons = {ident: icon_from_group(data, resources) for (kind, ident), data in resources.items()
                    if kind == RT_GROUP_ICON}
    ours_icons = {icon['id']: icon_from_file(bytes.fromhex(icon['ico'])) for icon in ours['icons']}
    if sorted(ours_icons) != sorted(theirs_icons):
        failures.append(f'{name}: icons {sorted(ours_icons)} against {sorted(theirs_icons)}')
    for ident in set(ours_icons) & set(theirs_icons):
        a, b = ours_icons[ident], theirs_icons[ident]
        if [entry for entry, _ in a] != [entry for entry, _ in b]:
            failures.append(f'{name}: icon {ident}: images {[e for e, _ in a]} against {[e for e, _ in b]}')
        for n, ((entry, image_a), (_, image_b)) in enumerate(zip(a, b)):
            if image_a != image_b:
                failures.append(f'{name}: icon {ident}: image {n} {entry} differs')
    theirs_versions = [version(data) for (kind, _), data in resources.items() if kind == RT_VERSION]
    compare(f'{name}: version', ours['versions'], theirs_versions, failures)
    kinds = sorted({kind for kind, _ in resources} - {RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_VERSION}, key=str)
    if kinds:
        failures.append(f'{name}: windres made resources of types {kinds} that rc.py does not compile')
    if not theirs_dialogs or not theirs_icons:
        failures.append(f'{name}: windres made no dialog or no icon')
    return failures


PAIRS = []


class TwoCompilers(unittest.TestCase):
    def test_each_script_compiles_to_the_same_resources(self):
        self.assertTrue(PAIRS)
        for dump_program, res_path in PAIRS:
            with self.subTest(script=os.path.basename(res_path)):
                self.assertEqual(check(dump_program, res_path), [])


if __name__ == '__main__':
    arguments = sys.argv[1:]
    ours = arguments[:arguments.index('--')] if '--' in arguments else arguments
    if not ours or len(ours) % 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        sys.exit(2)
    PAIRS = list(zip(ours[0::2], ours[1::2]))
    unittest.main(argv=[sys.argv[0], *arguments[len(ours) + 1:]])
