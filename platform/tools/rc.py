#!/usr/bin/env python3
"""Resource compiler: turns a resource script into C++ that the class-library
layer loads (platform/resources.h), and feeds its version block to files
such as a desktop entry.

Understood: #include of headers with #define NAME value, names defined on
the command line (-D NAME=VALUE: a number, else a string), #pragma
code_page, LANGUAGE, ICON, DIALOGEX (STYLE, EXSTYLE, CAPTION, FONT;
DEFPUSHBUTTON, PUSHBUTTON, EDITTEXT, LTEXT, CONTROL) and VERSIONINFO. Style
expressions are names and numbers joined by | with NOT to clear bits, as
resource scripts write them; the controls get the implicit styles a resource
compiler gives them. Anything else is an error that names the file and line.

An icon goes in as the .ico file it names, byte for byte: the toolkit reads
.ico files itself.
"""

import argparse
import codecs
import os
import re
import sys


class RcError(Exception):
    pass


# --- Tokens -------------------------------------------------------------------

TOKEN = re.compile(r'''
    (?P<space>[ \t\r]+) |
    (?P<newline>\n) |
    (?P<comment>//[^\n]*|/\*.*?\*/) |
    (?P<string>"(?:[^"\\]|\\.|"")*") |
    (?P<number>0[xX][0-9a-fA-F]+[lLuU]*|\d+[lLuU]*) |
    (?P<name>[A-Za-z_][A-Za-z_0-9]*) |
    (?P<punct>[|,(){}+\-~])
''', re.VERBOSE | re.DOTALL)


class Tokens:
    def __init__(self, text, path):
        self.items = []  # (kind, value, line)
        self.path = path
        line = 1
        pos = 0
        while pos < len(text):
            m = TOKEN.match(text, pos)
            if not m:
                raise RcError(f'{path}:{line}: cannot read {text[pos:pos + 20]!r}')
            kind = m.lastgroup
            value = m.group(kind)
            if kind == 'newline':
                line += 1
            elif kind == 'comment':
                line += value.count('\n')
            elif kind != 'space':
                self.items.append((kind, value, line))
            pos = m.end()
        self.index = 0

    def peek(self, offset=0):
        i = self.index + offset
        return self.items[i] if i < len(self.items) else (None, None, self.items[-1][2] if self.items else 0)

    def next(self):
        item = self.peek()
        if item[0] is None:
            raise RcError(f'{self.path}: unexpected end of script')
        self.index += 1
        return item

    def at_end(self):
        return self.index >= len(self.items)

    def error(self, message):
        raise RcError(f'{self.path}:{self.peek()[2]}: {message}')

    def expect_name(self, *names):
        kind, value, _ = self.next()
        if kind != 'name' or (names and value.upper() not in names):
            self.index -= 1
            self.error(f'expected {" or ".join(names) or "a name"}, found {value!r}')
        return value.upper()

    def accept(self, value):
        kind, v, _ = self.peek()
        if v is not None and kind in ('punct', 'name') and v.upper() == value:
            self.index += 1
            return True
        return False

    def expect(self, value):
        if not self.accept(value):
            self.error(f'expected {value!r}, found {self.peek()[1]!r}')


def unquote(token):
    body = token[1:-1].replace('""', '"')
    out = []
    i = 0
    escapes = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', 'a': '\a'}
    while i < len(body):
        c = body[i]
        if c == '\\' and i + 1 < len(body):
            i += 1
            nxt = body[i]
            if nxt == 'x':
                digits = re.match(r'[0-9a-fA-F]{1,4}', body[i + 1:]).group(0)
                out.append(chr(int(digits, 16)))
                i += len(digits)
            else:
                out.append(escapes.get(nxt, nxt))
        else:
            out.append(c)
        i += 1
    return ''.join(out)


# --- Script -------------------------------------------------------------------

class Script:
    def __init__(self, constants):
        self.symbols = dict(constants)
        self.dialogs = []
        self.icons = []
        self.version = None

    # Expressions: terms joined by |, + and -, with NOT clearing bits.
    def value(self, tokens):
        kind, v, _ = tokens.next()
        if kind == 'number':
            return int(v.rstrip('lLuU'), 0)
        if kind == 'punct' and v == '(':
            result = self.expression(tokens)[0]
            tokens.expect(')')
            return result
        if kind == 'punct' and v == '~':
            return ~self.value(tokens) & 0xFFFFFFFF
        if kind == 'punct' and v == '-':
            return -self.value(tokens)
        if kind == 'name' and isinstance(self.symbols.get(v), int):
            return self.symbols[v]
        tokens.index -= 1
        tokens.error(f'unknown name or value {v!r}')

    def expression(self, tokens):
        """Returns (bits set, bits cleared by NOT)."""
        set_bits, cleared = 0, 0
        first = True
        while True:
            if tokens.accept('NOT'):
                cleared |= self.value(tokens)
            else:
                term = self.value(tokens)
                set_bits = term if first else set_bits | term
            first = False
            if tokens.accept('|'):
                continue
            if tokens.accept('+'):
                set_bits += self.value(tokens)
                continue
            return set_bits & 0xFFFFFFFF, cleared & 0xFFFFFFFF

    def number(self, tokens):
        return self.expression(tokens)[0]

    def string(self, tokens):
        kind, v, _ = tokens.next()
        if kind == 'name' and isinstance(self.symbols.get(v), str):
            return self.symbols[v]
        if kind != 'string':
            tokens.index -= 1
            tokens.error(f'expected a string, found {v!r}')
        return unquote(v)

    def parse(self, tokens, base_dir):
        while not tokens.at_end():
            kind, v, line = tokens.peek()
            if kind == 'name' and v.upper() == 'LANGUAGE':
                tokens.next()
                self.number(tokens)
                tokens.expect(',')
                self.number(tokens)
                continue
            ident_kind, ident, _ = tokens.next()
            ident_value = int(ident.rstrip('lL'), 0) if ident_kind == 'number' else self.symbols.get(ident)
            if ident_value is None and ident != 'VS_VERSION_INFO':
                tokens.index -= 1
                tokens.error(f'unknown resource id {ident!r}')
            resource_type = tokens.expect_name('ICON', 'DIALOGEX', 'VERSIONINFO')
            if resource_type == 'ICON':
                path = self.string(tokens)
                self.icons.append((ident_value, os.path.join(base_dir, path.replace('\\', '/'))))
            elif resource_type == 'DIALOGEX':
                self.dialogs.append(self.dialog(tokens, ident_value))
            else:
                self.version = self.version_info(tokens)

    def dialog(self, tokens, ident):
        d = {'id': ident, 'style': 0x80000000 | 0x00C00000 | 0x00080000, 'ex_style': 0, 'caption': '',
             'font': None, 'items': []}
        d['x'] = self.number(tokens); tokens.expect(',')
        d['y'] = self.number(tokens); tokens.expect(',')
        d['cx'] = self.number(tokens); tokens.expect(',')
        d['cy'] = self.number(tokens)
        style_given = False
        while True:
            word = tokens.expect_name('STYLE', 'EXSTYLE', 'CAPTION', 'FONT', 'BEGIN')
            if word == 'STYLE':
                d['style'] = self.number(tokens)
                style_given = True
            elif word == 'EXSTYLE':
                d['ex_style'] = self.number(tokens)
            elif word == 'CAPTION':
                d['caption'] = self.string(tokens)
                if not style_given:
                    d['style'] |= 0x00C00000
            elif word == 'FONT':
                size = self.number(tokens); tokens.expect(',')
                face = self.string(tokens)
                weight, italic, charset = 0, 0, 1
                if tokens.accept(','):
                    weight = self.number(tokens)
                    if tokens.accept(','):
                        italic = self.number(tokens)
                        if tokens.accept(','):
                            charset = self.number(tokens)
                d['font'] = (size, face, weight, italic, charset)
                d['style'] |= self.symbols['DS_SETFONT']
            else:
                break
        s = self.symbols
        child_visible = s['WS_CHILD'] | s['WS_VISIBLE']
        while not tokens.accept('END'):
            word = tokens.expect_name('DEFPUSHBUTTON', 'PUSHBUTTON', 'EDITTEXT', 'LTEXT', 'CONTROL')
            if word == 'CONTROL':
                text = self.string(tokens); tokens.expect(',')
                cid = self.number(tokens); tokens.expect(',')
                cls = self.string(tokens); tokens.expect(',')
                style, cleared = self.expression(tokens); tokens.expect(',')
                base = child_visible
            else:
                text = '' if word == 'EDITTEXT' else self.string(tokens)
                if word != 'EDITTEXT':
                    tokens.expect(',')
                cid = self.number(tokens); tokens.expect(',')
                cls = {'DEFPUSHBUTTON': 'BUTTON', 'PUSHBUTTON': 'BUTTON', 'EDITTEXT': 'EDIT', 'LTEXT': 'STATIC'}[word]
                base = child_visible | {
                    'DEFPUSHBUTTON': s['BS_DEFPUSHBUTTON'] | s['WS_TABSTOP'],
                    'PUSHBUTTON': s['BS_PUSHBUTTON'] | s['WS_TABSTOP'],
                    'EDITTEXT': s['ES_LEFT'] | s['WS_BORDER'] | s['WS_TABSTOP'],
                    'LTEXT': s['SS_LEFT'] | s['WS_GROUP'],
                }[word]
                style, cleared = 0, 0
            x = self.number(tokens); tokens.expect(',')
            y = self.number(tokens); tokens.expect(',')
            cx = self.number(tokens); tokens.expect(',')
            cy = self.number(tokens)
            ex_style = 0
            if word != 'CONTROL' and tokens.accept(','):
                style, cleared = self.expression(tokens)
            if tokens.accept(','):
                ex_style = self.number(tokens)
            d['items'].append({'id': cid, 'class': cls, 'text': text, 'x': x, 'y': y, 'cx': cx, 'cy': cy,
                               'style': ((base | style) & ~cleared) & 0xFFFFFFFF, 'ex_style': ex_style})
        return d

    def version_info(self, tokens):
        v = {'file': [0, 0, 0, 0], 'product': [0, 0, 0, 0], 'flags_mask': 0, 'flags': 0, 'os': 0, 'type': 0,
             'subtype': 0, 'tables': [], 'translations': []}
        fixed = {'FILEFLAGSMASK': 'flags_mask', 'FILEFLAGS': 'flags', 'FILEOS': 'os', 'FILETYPE': 'type',
                 'FILESUBTYPE': 'subtype'}
        while True:
            word = tokens.expect_name('FILEVERSION', 'PRODUCTVERSION', 'BEGIN', *fixed)
            if word in ('FILEVERSION', 'PRODUCTVERSION'):
                parts = [self.number(tokens)]
                while tokens.accept(','):
                    parts.append(self.number(tokens))
                v['file' if word == 'FILEVERSION' else 'product'] = (parts + [0, 0, 0, 0])[:4]
            elif word == 'BEGIN':
                break
            else:
                v[fixed[word]] = self.number(tokens)
        while not tokens.accept('END'):
            tokens.expect_name('BLOCK')
            block = self.string(tokens)
            tokens.expect_name('BEGIN')
            if block == 'StringFileInfo':
                # One block per language; the first is the program's own,
                # the one the desktop files take.
                while not tokens.accept('END'):
                    tokens.expect_name('BLOCK')
                    strings = []
                    v['tables'].append((self.string(tokens), strings))
                    tokens.expect_name('BEGIN')
                    while not tokens.accept('END'):
                        tokens.expect_name('VALUE')
                        key = self.string(tokens); tokens.expect(',')
                        strings.append((key, self.string(tokens)))
            elif block == 'VarFileInfo':
                while not tokens.accept('END'):
                    tokens.expect_name('VALUE')
                    key = self.string(tokens); tokens.expect(',')
                    pairs = [(self.number(tokens), (tokens.expect(','), self.number(tokens))[1])]
                    while tokens.accept(','):
                        pairs.append((self.number(tokens), (tokens.expect(','), self.number(tokens))[1]))
                    if key == 'Translation':
                        v['translations'] = pairs
            else:
                tokens.error(f'unknown version block {block!r}')
        if not v['translations']:
            tokens.error('the version block has no Translation value')
        if not v['tables']:
            tokens.error('the version block has no StringFileInfo block')
        return v


def read_constants(path):
    constants = {}
    pattern = re.compile(r'inline\s+constexpr\s+\w+\s+([A-Z_][A-Z0-9_]*)\s*=\s*(0x[0-9A-Fa-f]+|\d+)u?\s*;')
    with open(path, encoding='utf-8') as f:
        for m in pattern.finditer(f.read()):
            constants[m.group(1)] = int(m.group(2), 0)
    return constants


def read_defines(path, symbols):
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'\s*#\s*define\s+([A-Za-z_]\w*)\s+(\S+)', line)
            if not m:
                continue
            value = m.group(2).rstrip('lLuU')
            try:
                symbols[m.group(1)] = int(value, 0)
            except ValueError:
                if value in symbols:
                    symbols[m.group(1)] = symbols[value]


def command_line_define(text):
    """NAME=VALUE: a number when VALUE reads as one, else a string."""
    name, _, value = text.partition('=')
    if not re.fullmatch(r'[A-Za-z_]\w*', name):
        raise RcError(f'-D {text}: not a name')
    try:
        return name, int(value, 0)
    except ValueError:
        return name, value


def codec_of(number):
    """The Python codec of Windows code page `number`."""
    name = 'utf-8' if number == 65001 else f'cp{number}'
    try:
        return codecs.lookup(name).name
    except LookupError:
        raise RcError(f'code page {number} is not supported') from None


def preprocess(path, symbols, deps):
    """Handles directive lines; returns the script's text without them.
    The headers it reads are added to `deps`."""
    with open(path, 'rb') as f:
        raw = f.read()
    code_page = 'utf-8'
    m = re.search(rb'#\s*pragma\s+code_page\s*\(\s*(\d+)\s*\)', raw)
    if m:
        try:
            code_page = codec_of(int(m.group(1)))
        except RcError as error:
            raise RcError(f'{path}: {error}') from None
    text = raw.decode(code_page)
    if text.startswith('\ufeff'):
        text = text[1:]
    out = []
    base_dir = os.path.dirname(path)
    for number, line in enumerate(text.split('\n'), 1):
        stripped = line.strip()
        if stripped.startswith('#'):
            inc = re.match(r'#\s*include\s+"([^"]+)"', stripped)
            if inc:
                header = os.path.join(base_dir, inc.group(1))
                if not os.path.exists(header):
                    raise RcError(f'{path}:{number}: cannot find {inc.group(1)}')
                read_defines(header, symbols)
                deps.append(header)
            out.append('')  # keep line numbers
        else:
            out.append(line)
    return '\n'.join(out)


# --- Output -------------------------------------------------------------------

def c_string(text):
    data = text.encode('utf-8')
    parts = []
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
            parts.append(chr(b))
        else:
            parts.append('\\x%02x""' % b)
    return '"' + ''.join(parts) + '"'


def write_cpp(script, out_path, depfile_deps, desktop_id=None):
    lines = ['// Generated by platform/tools/rc.py from a resource script. Do not edit.',
             '#include <iterator>', '', '#include "platform/resources.h"', '', 'namespace {', '']
    for d in script.dialogs:
        lines.append(f'const platform::DialogItemTemplate kDialogItems{d["id"]}[] = {{')
        for item in d['items']:
            lines.append(f'    {{{item["id"]}, {c_string(item["class"])}, {c_string(item["text"])}, '
                         f'{item["x"]}, {item["y"]}, {item["cx"]}, {item["cy"]}, 0x{item["style"]:08X}u, '
                         f'0x{item["ex_style"]:08X}u}},')
        lines.append('};')
    lines.append('const platform::DialogTemplate kDialogs[] = {')
    for d in script.dialogs:
        size, face, weight, italic, charset = d['font'] or (0, '', 0, 0, 1)
        lines.append(f'    {{{d["id"]}u, 0x{d["style"]:08X}u, 0x{d["ex_style"]:08X}u, {d["x"]}, {d["y"]}, '
                     f'{d["cx"]}, {d["cy"]}, {c_string(d["caption"])}, {c_string(face)}, {size}, {weight}, '
                     f'{"true" if italic else "false"}, {charset}, kDialogItems{d["id"]}, {len(d["items"])}}},')
    lines.append('};')
    for ident, path in script.icons:
        if not os.path.exists(path):
            raise RcError(f'icon file {path} is missing')
        depfile_deps.append(path)
        with open(path, 'rb') as f:
            data = f.read()
        if data[:4] != b'\0\0\1\0':
            raise RcError(f'{path} is not an .ico file')
        lines.append(f'const unsigned char kIcon{ident}[] = {{')
        for i in range(0, len(data), 24):
            lines.append('    ' + ', '.join(str(b) for b in data[i:i + 24]) + ',')
        lines.append('};')
    lines.append('const platform::IconResource kIcons[] = {')
    for ident, _ in script.icons:
        lines.append(f'    {{{ident}u, kIcon{ident}, sizeof kIcon{ident}}},')
    lines.append('};')
    version_ref = 'nullptr'
    if script.version:
        v = script.version
        for n, (_, strings) in enumerate(v['tables']):
            lines.append(f'const platform::VersionString kVersionStrings{n}[] = {{')
            for key, value in strings:
                lines.append(f'    {{{c_string(key)}, {c_string(value)}}},')
            lines.append('};')
        lines.append('const platform::VersionStringTable kVersionTables[] = {')
        for n, (name, strings) in enumerate(v['tables']):
            lines.append(f'    {{{c_string(name)}, kVersionStrings{n}, {len(strings)}}},')
        lines.append('};')
        lines.append('const platform::VersionTranslation kVersionTranslations[] = {')
        for language, code_page in v['translations']:
            lines.append(f'    {{0x{language:04X}, {code_page}}},')
        lines.append('};')
        fv = ', '.join(str(n) for n in v['file'])
        pv = ', '.join(str(n) for n in v['product'])
        fixed = ', '.join(f'0x{v[k]:X}u' for k in ('flags_mask', 'flags', 'os', 'type', 'subtype'))
        lines.append(f'const platform::VersionInfo kVersion = {{{{{fv}}}, {{{pv}}}, {fixed}, kVersionTables, '
                     f'{len(v["tables"])}, kVersionTranslations, {len(v["translations"])}}};')
        version_ref = '&kVersion'
    desktop_ref = c_string(desktop_id) if desktop_id else 'nullptr'
    lines += [f'const platform::ResourceModule kModule = {{kDialogs, {len(script.dialogs)}, kIcons, '
              f'{len(script.icons)}, {version_ref}, {desktop_ref}}};',
              '',
              'const bool kRegistered = (platform::RegisterResourceModule(kModule), true);',
              '',
              '} // namespace',
              '']
    if not script.dialogs:
        raise RcError('the script declares no dialog')
    if not script.icons:
        raise RcError('the script declares no icon')
    write_if_changed(out_path, '\n'.join(lines))


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def configure(script, template_path, out_path):
    """Replaces @KEY@ by the version block's strings; @FILE_VERSION@,
    @PRODUCT_VERSION@ and @LANGUAGE_TAG@ are the numbers written out."""
    v = script.version
    if v is None:
        raise RcError('the script has no version block to configure from')
    values = dict(v['tables'][0][1])
    values['FILE_VERSION'] = '.'.join(str(n) for n in v['file'])
    values['PRODUCT_VERSION'] = '.'.join(str(n) for n in v['product'])
    values['LANGUAGE_TAG'] = {0x0411: 'ja', 0x0409: 'en'}.get(v['translations'][0][0], 'en')
    with open(template_path, encoding='utf-8') as f:
        text = f.read()
    escape_xml = template_path.endswith('.xml.in')

    def replace(m):
        key = m.group(1)
        if key not in values:
            raise RcError(f'{template_path}: the version block has no {key}')
        value = values[key]
        if escape_xml:
            value = value.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
        return value

    write_if_changed(out_path, re.sub(r'@([A-Za-z_]+)@', replace, text))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('script')
    parser.add_argument('--constants', required=True, help='header with the window system constants')
    parser.add_argument('--cpp', required=True, help='C++ source to write')
    parser.add_argument('-D', '--define', action='append', default=[], metavar='NAME=VALUE',
                        help='a name for the script, as #define would give it')
    parser.add_argument('--depfile', help='Makefile-style list of the files read, for the build to watch')
    parser.add_argument('--configure', nargs=2, action='append', default=[], metavar=('TEMPLATE', 'OUT'))
    parser.add_argument('--desktop-id', help="the program's desktop entry, without .desktop")
    args = parser.parse_args()
    try:
        script = Script(read_constants(args.constants))
        script.symbols.update(command_line_define(d) for d in args.define)
        deps = [args.script, args.constants]
        text = preprocess(args.script, script.symbols, deps)
        script.parse(Tokens(text, args.script), os.path.dirname(args.script))
        write_cpp(script, args.cpp, deps, args.desktop_id)
        for template, out in args.configure:
            configure(script, template, out)
            deps.append(template)
        if args.depfile:
            with open(args.depfile, 'w', encoding='utf-8') as f:
                f.write(args.cpp + ': ' + ' '.join(p.replace(' ', '\\ ') for p in deps) + '\n')
    except (RcError, OSError, KeyError) as error:
        print(f'rc.py: error: {error}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
