#!/usr/bin/env python3
"""Writes a large wiki page from the game's real text tables, for timing runs.

usage: make-real-page.py TABLES OUT SIZE_MB [utf-8|cp932]

TABLES holds the English tables (windows-1251) and their Japanese
translations (UTF-8) as the game ships them, paired by name: a table
whose name holds "_eng_" and one whose name holds "_jpn_" with the same
rest after it. Each English table is copied
whole, over and over, its ids numbered apart, with the Japanese text of the
same id written below each "<text>" line whose entry has a one-line
translation, the way a translator's page looks. Characters the code page
cannot hold come out as "?". Nothing of the tables is kept.
"""
import os
import re
import sys

ENTRY = re.compile(r'<string id="([^"]+)">\s*<text>(.*?)</text>', re.S)


def table_lines(tables, english_name, japanese_name):
    """The English table's lines, a translation line below each translated "<text>" line."""
    with open(os.path.join(tables, japanese_name), encoding="utf-8") as f:
        translations = {k: v for k, v in ENTRY.findall(f.read()) if "\n" not in v and v.strip()}
    with open(os.path.join(tables, english_name), encoding="cp1251") as f:
        english = f.read().splitlines()
    lines, current = [], None
    for line in english:
        if line.strip().startswith("<?xml") or line.strip() in ("<string_table>", "</string_table>"):
            continue
        found = re.search(r'<string id="([^"]+)">', line)
        if found:
            current = found.group(1)
        lines.append(line)
        if "<text>" in line and current in translations:
            indent = line[: len(line) - len(line.lstrip())]
            lines.append(indent + translations[current])
            current = None
    return lines


def table_pairs(tables):
    """(English, Japanese) names of the tables in TABLES, paired by the rest of their names."""
    names = sorted(os.listdir(tables))
    japanese = {n.split("_jpn_", 1)[1]: n for n in names if "_jpn_" in n and n.endswith(".xml")}
    return [(n, japanese[n.split("_eng_", 1)[1]]) for n in names
            if "_eng_" in n and n.endswith(".xml") and n.split("_eng_", 1)[1] in japanese]


def main() -> None:
    tables, out_path, size_mb = sys.argv[1], sys.argv[2], float(sys.argv[3])
    encoding = sys.argv[4] if len(sys.argv) > 4 else "utf-8"
    pairs = table_pairs(tables)
    if not pairs:
        sys.exit(f"make-real-page.py: no English and Japanese tables to pair in {tables}")
    blocks = [table_lines(tables, e, j) for e, j in pairs]
    target = int(size_mb * 1024 * 1024)
    written = 0
    with open(out_path, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<string_table>\n')
        serial = 0
        while written < target:
            serial += 1
            for lines in blocks:
                text = "\n".join(lines).replace('<string id="', f'<string id="r{serial}_') + "\n"
                data = text.encode(encoding, errors="replace")
                out.write(data)
                written += len(data)
        out.write(b"</string_table>\n")


if __name__ == "__main__":
    main()
