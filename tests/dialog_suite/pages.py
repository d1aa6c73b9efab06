"""Pages both real-window tests paste into the converter, with the merge
each must copy out: the Linux dialog and the Windows one are held to the
same text.

A weapons page is shaped as the game's English weapons table is: entries
indented with tabs, descriptions over several lines with colour codes and
"\\n" escapes, U+2022 between the colour codes of each characteristic and an
U+2013 dash, which code page 932 cannot hold; the translations keep the
bullets. Lines end in LF, as the X clipboard carries them.
"""

BULLET = '\u2022'
DASH = '\u2013'


def weapons_page_and_merge(entries):
    page = ['<?xml version="1.0" encoding="utf-8"?>', '', '<string_table>']
    merged = list(page)
    for i in range(entries):
        name = [f'\t<string id="wpn_item_{i}">', f'\t\t<text>Rifle model {i}</text>']
        page += name + [f'\t\tライフル {i} 型', '\t</string>']
        merged += [name[0], f'\t\t<text>ライフル {i} 型</text>', '\t</string>']
        english = (f'\t\t<text>A rifle of the {i}th series {DASH} kept in the Zone.\\n \\n',
                   f'\t\t%c[ui_gray_2]CHARACTERISTICS:\\n%c[d_cyan] {BULLET} %c[ui_gray_2] calibre {i}\\n'
                   f'%c[d_cyan] {BULLET} %c[ui_gray_2] weight {i % 9} kg</text>')
        japanese = (f'\t\t第 {i} 系列の小銃 {DASH} ゾーンで使われる。\\n \\n'
                    f'%c[ui_gray_2]特性:\\n%c[d_cyan] {BULLET} %c[ui_gray_2] 口径 {i}\\n'
                    f'%c[d_cyan] {BULLET} %c[ui_gray_2] 重量 {i % 9} kg')
        description = f'\t<string id="wpn_item_{i}_descr">'
        if i % 5 == 2:
            # Not yet translated: the description stays as it is.
            whole = english[0] + english[1].lstrip('\t')
            page += [description, whole, '\t</string>']
            merged += [description, whole, '\t</string>']
        else:
            # The translation replaces the text of the line above it; the
            # first line of a description is that "<text>" line.
            page += [description, english[0] + '</text>', japanese, '\t</string>']
            merged += [description, '\t\t<text>' + japanese.lstrip('\t') + '</text>', '\t</string>']
    page.append('</string_table>')
    merged.append('</string_table>')
    return '\n'.join(page), '\n'.join(merged)


def spaced_page_and_merge(entries):
    """A page with a blank line after each entry, as wiki pages often have,
    and its merge. Merged twice, each blank line would become an empty
    translation."""
    page, merged = [], []
    for i in range(entries):
        page += [f'<text>Item number {i}</text>', f'品目 {i} 番', '']
        merged += [f'<text>品目 {i} 番</text>', '']
    return '\n'.join(page), '\n'.join(merged)
