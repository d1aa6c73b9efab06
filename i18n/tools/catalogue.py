#!/usr/bin/env python3
"""Compiles the message catalogues into the program, for the systems that
have no catalogue files of their own to read: Windows, whose programs come
as one folder with nothing to install, and the web page.

Each po/LANG.po that po/LINGUAS names is compiled by msgfmt (which checks
it), read back, and written out as

  --cpp FILE   a C++ source with one table per language, sorted by the
               English text for a binary search (i18n/src/messages_embedded.cpp)
  --js FILE    an ES module, `export const CATALOGUES = {LANG: {english: text}}`

Usage: catalogue.py --po-dir DIR --msgfmt PROGRAM (--cpp FILE | --js FILE)
"""
import argparse
import gettext
import json
import os
import pathlib
import subprocess
import sys
import tempfile


def languages(po_dir: pathlib.Path) -> list[str]:
    lines = (po_dir / "LINGUAS").read_text(encoding="utf-8").splitlines()
    return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


def read_catalogue(msgfmt: str, po: pathlib.Path) -> dict[str, str]:
    with tempfile.TemporaryDirectory() as work:
        mo = pathlib.Path(work) / "messages.mo"
        result = subprocess.run([msgfmt, "--check", "-o", str(mo), str(po)], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"catalogue: msgfmt {po}: {result.stderr.strip()}")
        with open(mo, "rb") as f:
            translations = gettext.GNUTranslations(f)
    # The header (the empty message) is no message; untranslated entries
    # stay English at run time anyway.
    return {english: text for english, text in translations._catalog.items()
            if isinstance(english, str) and english and text}


def cpp_literal(text: str) -> str:
    # Octal escapes end after three digits, so no following character can
    # run on into one.
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\?':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def write_cpp(catalogues: dict[str, dict[str, str]]) -> str:
    lines = ["// Made by i18n/tools/catalogue.py from po/*.po: do not edit.",
             '#include "catalogue_table.h"', "", "namespace orvane::i18n::detail {", "namespace {"]
    for language, messages in catalogues.items():
        lines.append(f"const Message k_{language}[] = {{")
        # Sorted as std::string_view compares: by UTF-8 bytes.
        for english in sorted(messages, key=lambda text: text.encode("utf-8")):
            lines.append(f"    {{{cpp_literal(english)}, {cpp_literal(messages[english])}}},")
        lines.append("};")
    lines.append("}  // namespace")
    lines.append("const Catalogue kCatalogues[] = {")
    for language in catalogues:
        lines.append(f'    {{"{language}", k_{language}, sizeof k_{language} / sizeof k_{language}[0]}},')
    lines.append("};")
    lines.append(f"const std::size_t kCatalogueCount = {len(catalogues)};")
    lines.append("}  // namespace orvane::i18n::detail")
    return "\n".join(lines) + "\n"


def write_js(catalogues: dict[str, dict[str, str]]) -> str:
    body = json.dumps(catalogues, ensure_ascii=False, sort_keys=True, indent=1)
    return ("// Made by i18n/tools/catalogue.py from po/*.po: do not edit.\n"
            f"export const CATALOGUES = {body};\n")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--po-dir", type=pathlib.Path, required=True)
    parser.add_argument("--msgfmt", default="msgfmt")
    parser.add_argument("--cpp", type=pathlib.Path)
    parser.add_argument("--js", type=pathlib.Path)
    arguments = parser.parse_args()
    if not arguments.cpp and not arguments.js:
        sys.exit("catalogue: nothing to write (--cpp or --js)")
    catalogues = {language: read_catalogue(arguments.msgfmt, arguments.po_dir / f"{language}.po")
                  for language in languages(arguments.po_dir)}
    for path, text in ((arguments.cpp, write_cpp), (arguments.js, write_js)):
        if path:
            path.parent.mkdir(parents=True, exist_ok=True)
            made = text(catalogues)
            # Unchanged output keeps its time stamp: nothing rebuilds for it.
            if not path.exists() or path.read_text(encoding="utf-8") != made:
                temporary = path.with_suffix(path.suffix + ".tmp")
                temporary.write_text(made, encoding="utf-8")
                os.replace(temporary, path)


if __name__ == "__main__":
    main()
