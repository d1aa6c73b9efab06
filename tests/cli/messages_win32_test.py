#!/usr/bin/env python3
"""orvane-merge.exe as a Japanese and an English Windows user meets it, under
wine in locales made here (wine takes the interface language and the ANSI
code page, 932 or 1252, from them): the help of the Windows program in the
user's language, warnings and errors with their untranslated prefixes, and
pages read right without --encoding, UTF-8 (with or without a byte-order
mark, LF or CR LF) and Shift_JIS alike.

Redirected, messages come in the console's code page: cp932 in Japanese.

usage: messages_win32_test.py ORVANE_MERGE_EXE WINE_RUN_SCRIPT
"""

import os
import re
import subprocess
import sys
import tempfile

JA = 'ja_JP.UTF-8'
EN = 'en_US.UTF-8'
JAPANESE = re.compile(r'[\u3040-\u30ff\u4e00-\u9fff]')

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class Wine:
    def __init__(self, program, wine_run, work):
        self.program = program
        self.wine_run = wine_run
        self.env = dict(os.environ, LOCPATH=os.path.join(work, 'locales'))
        os.makedirs(self.env['LOCPATH'])
        for name in (JA, EN):
            language, charset = name.split('.')
            subprocess.run(['localedef', '-i', language, '-f', charset, os.path.join(self.env['LOCPATH'], name)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            if not os.path.isdir(os.path.join(self.env['LOCPATH'], name)):
                raise RuntimeError(f'localedef could not make {name}')

    def run(self, locale, args, stdin=b'', **environment):
        env = dict(self.env, LANG=locale, LC_ALL=locale, **environment)
        env.pop('LANGUAGE', None)
        env.update(environment)
        # Files, not pipes: wine's own helper processes would hold a pipe
        # open for seconds after the program has ended.
        with tempfile.TemporaryFile() as given, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            given.write(stdin)
            given.seek(0)
            result = subprocess.run([self.wine_run, self.program, *args], stdin=given, stdout=out, stderr=err, env=env,
                                    timeout=60)
            out.seek(0)
            err.seek(0)
            codec = 'cp932' if locale == JA else 'cp1252'
            return result.returncode, out.read(), err.read().decode(codec, errors='replace')


def test_help(wine):
    for locale in (JA, EN):
        status, out, _ = wine.run(locale, ['--help'])
        text = out.decode('cp932' if locale == JA else 'cp1252', errors='replace')
        check(status == 0, f'{locale}: --help exits {status}')
        if locale == JA:
            check(text.startswith('使い方: orvane-merge'), f'{locale}: --help is not Japanese:\n{text[:200]}')
            check('既定値は auto' in text, f'{locale}: --help does not give auto as the default')
            english = [line for line in text.splitlines() if re.search(r'\b(the|is|of|and)\b', line)]
            check(not english, f'{locale}: English lines in the Japanese help: {english[:3]}')
        else:
            check(text.startswith('Usage: orvane-merge'), f'{locale}: --help is not English:\n{text[:200]}')
            check('Default: auto' in text, f'{locale}: --help does not give auto as the default')
            check(not JAPANESE.search(text), f'{locale}: Japanese in the English help')
        # The Windows program's own: no modes, owners, links or /dev.
        for linux in ('/dev/', 'symbolic link', 'owner', "locale's codeset", 'FIFO'):
            check(linux not in text, f'{locale}: the help speaks of {linux!r}')
        check('Ctrl+C' in text, f'{locale}: the help does not say what Ctrl+C does to -o')


def test_messages(wine):
    rows = [
        # locale, args, stdin, status, stderr
        (JA, [], b'<text>a</text>\r\n\r\n', 0,
         '<stdin>:1: warning: 2 行目は空行なので空の翻訳とみなし、この行のテキストを削除しました\n'),
        (EN, [], b'<text>a</text>\r\n\r\n', 0,
         '<stdin>:1: warning: line 2 is blank, so it was taken as an empty translation and the text of this line '
         'was removed\n'),
        (JA, ['--frobnicate'], b'', 2, "orvane-merge: 不明なオプション '--frobnicate' です (--help を参照してください)\n"),
        (EN, ['--frobnicate'], b'', 2, "orvane-merge: unknown option '--frobnicate' (see --help)\n"),
        # Plural forms from the catalogue compiled in; English's without one.
        (JA, ['-qv'], b'<text>a</text>\r\nb\r\n', 0, '<stdin>: 2 行を読み込み、1 件の翻訳を反映、0 件は適用されず\n'),
        (EN, ['-qv', '--enc=cp932'], b'<text>a</text>\r\nb\r\n', 0,
         '<stdin>: 2 lines read, 1 translation merged, 0 not applied\n'),
        (EN, ['-qv'], b'x\r\n', 0, '<stdin>: 1 line read, 0 translations merged, 0 not applied\n'),
        (JA, ['--ver'], b'', 2, "orvane-merge: オプション '--ver' はあいまいです (--verbose, --version)\n"),
    ]
    for locale, args, stdin, status, err in rows:
        got_status, _, got_err = wine.run(locale, args, stdin)
        check((got_status, got_err) == (status, err),
              f'{locale} {args}: got status {got_status} and {got_err!r}, not {status} and {err!r}')
    # LANGUAGE comes before the interface language, as with gettext.
    _, _, err = wine.run(JA, ['--frobnicate'], LANGUAGE='en')
    check(err == "orvane-merge: unknown option '--frobnicate' (see --help)\n", f'LANGUAGE=en in Japanese: {err!r}')


def test_encodings(wine):
    ja_utf8 = '防風ランタン、'.encode('utf-8')  # 、 ends in 0x81, a lead byte of code page 932
    ja_sjis = '表示ランタン'.encode('cp932')  # 表 ends in 0x5C
    rows = [
        ('UTF-8, LF', b'<text>Lamp</text>\n' + ja_utf8 + b'\n', b'<text>' + ja_utf8 + b'</text>\n'),
        ('UTF-8 with a byte-order mark, CR LF', b'\xef\xbb\xbf<s>\r\n<text>Lamp</text>\r\n' + ja_utf8 + b'\r\n',
         b'\xef\xbb\xbf<s>\r\n<text>' + ja_utf8 + b'</text>\r\n'),
        ('Shift_JIS', b'<text>Lamp</text>\r\n' + ja_sjis + b'\r\n', b'<text>' + ja_sjis + b'</text>\r\n'),
    ]
    with tempfile.TemporaryDirectory() as work:
        for locale in (JA, EN):
            for name, page, merged in rows:
                path = os.path.join(work, 'page.txt')
                with open(path, 'wb') as f:
                    f.write(page)
                status, out, err = wine.run(locale, ['--check', 'Z:' + path])
                check((status, out, err) == (0, merged, ''),
                      f'{locale}, {name}: status {status}, output {out!r}, warnings {err!r}')

    # --encoding wins: the UTF-8 page read as Shift_JIS loses the "<" after 、.
    status, _, err = wine.run(JA, ['--encoding=cp932', '--check'], rows[0][1])
    check(status == 1 and 'マークアップ' in err, f'--encoding=cp932 on UTF-8: status {status}, {err!r}')

    # A Shift_JIS line after a UTF-8 start: one warning naming the encoding to give.
    late = b'<text>a</text>\n' + ja_utf8 + b'\n' + b'plain line\n' * 250000 + ja_sjis + b'\n' + ja_sjis + b'\n'
    status, out, err = wine.run(JA, ['--check'], late)
    check(status == 1 and err.count('\n') == 1 and '--encoding=cp932' in err and err.startswith('<stdin>:250003: warning: '),
          f'Shift_JIS after 2 MiB of UTF-8: status {status}, {err!r}')
    check(out.startswith(b'<text>' + ja_utf8 + b'</text>\n'), 'Shift_JIS after 2 MiB of UTF-8: the start was not merged')

    status, out, err = wine.run(JA, [], b'\xff\xfe<\x00t\x00')
    check(status == 2 and out == b'' and err.startswith('orvane-merge: <stdin>: ') and err.count('\n') == 1
          and 'UTF-16' in err, f'UTF-16: status {status}, {err!r}')


def test_system_texts(wine):
    """Errors that embed a text of the system's: the whole line in one
    language, the system's part following LANGUAGE as the program's does."""
    english_word = re.compile(r'[A-Za-z]{3,}')
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, 'folder')
        os.mkdir(folder)
        page = os.path.join(work, 'page.txt')
        with open(page, 'wb') as f:
            f.write(b'<text>a</text>\r\nb\r\n')
        names = {'FOLDER': 'Z:' + folder, 'MISSING': 'Z:' + os.path.join(work, 'missing.txt'),
                 'NOWHERE': 'Z:' + os.path.join(work, 'nowhere', 'out.txt'), 'PAGE': 'Z:' + page}
        shown_nowhere = 'Z:' + os.path.join(work, 'nowhere').replace('/', '\\')
        cases = [['@FOLDER'], ['@MISSING'], ['-o', '@FOLDER', '@PAGE'], ['-o', '@NOWHERE', '@PAGE']]
        for locale, language, japanese in ((JA, None, True), (JA, 'en', False), (EN, None, False)):
            for case in cases:
                args = [names[a[1:]] if a.startswith('@') else a for a in case]
                environment = {'LANGUAGE': language} if language else {}
                status, out, err = wine.run(locale, args, **environment)
                what = f'{locale} LANGUAGE={language} {case}'
                named = names[case[-1][1:] if case[0] != '-o' else case[1][1:]]
                check(status == 2 and out == b'' and err.count('\n') == 1 and err.startswith(f'orvane-merge: {named}: '),
                      f'{what}: status {status}, {err!r}')
                text = err[len(f'orvane-merge: {named}: '):].replace(shown_nowhere, '')
                if japanese:
                    check(JAPANESE.search(text) and not english_word.search(text), f'{what}: not all Japanese: {err!r}')
                else:
                    check(english_word.search(text) and not JAPANESE.search(text), f'{what}: not all English: {err!r}')
        # The list of names offers auto, which --encoding takes.
        _, _, err = wine.run(EN, ['--encoding=klingon', names['PAGE']])
        check(err.rstrip('\n').endswith('koi8-r, koi8-u, or auto to guess it'), f'--encoding=klingon: {err!r}')


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as work:
        wine = Wine(os.path.abspath(sys.argv[1]), sys.argv[2], work)
        test_help(wine)
        test_messages(wine)
        test_encodings(wine)
        test_system_texts(wine)
    for failure in failures:
        print('FAILED:', failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
