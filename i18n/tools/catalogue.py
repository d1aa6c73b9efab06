#!/usr/bin/env python3
"""Compiles the message catalogues into the program, for the systems that
have no catalogue files of their own to read: Windows, whose programs come
as one folder with nothing to install, and the web page.

Each po/LANG.po that po/LINGUAS names is compiled by msgfmt (which checks
it), read back, and written out as

  --cpp FILE   a C++ source with two tables per language, messages and
               messages with plural forms, each sorted by the English text
               for a binary search, and the language's plural rule as a
               function (i18n/src/messages_embedded.cpp)
  --js FILE    an ES module, `export const CATALOGUES = {LANG: {english: text}}`
               (a message with plural forms has the list of its forms) and
               `export const PLURAL_FORMS = {LANG: (n) => index}`

The plural rule is the catalogue's Plural-Forms expression, which C, C++ and
JavaScript read alike; only n, numbers and operators are taken.

Usage: catalogue.py --po-dir DIR --msgfmt PROGRAM (--cpp FILE | --js FILE)
"""
import argparse
import gettext
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile


def languages(po_dir: pathlib.Path) -> list[str]:
    lines = (po_dir / "LINGUAS").read_text(encoding="utf-8").splitlines()
    return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


class Catalogue:
    def __init__(self, messages: dict[str, str], plurals: dict[str, list[str]], plural_rule: str):
        self.messages = messages  # English: translation
        self.plurals = plurals  # English singular: its forms
        self.plural_rule = plural_rule  # an expression of n


def plural_rule(po: pathlib.Path, header: str) -> str:
    """The plural= expression of a Plural-Forms header; English's without one."""
    found = re.search(r"plural-forms:.*?plural\s*=\s*([^;]+)", header, re.IGNORECASE)
    if not found:
        return "n != 1"
    rule = found.group(1).strip()
    if not re.fullmatch(r"[n0-9\s()?:<>=!&|%+*/-]+", rule):
        sys.exit(f"catalogue: {po}: a Plural-Forms rule this tool does not take: {rule}")
    return rule


def read_catalogue(msgfmt: str, po: pathlib.Path) -> Catalogue:
    with tempfile.TemporaryDirectory() as work:
        mo = pathlib.Path(work) / "messages.mo"
        result = subprocess.run([msgfmt, "--check", "-o", str(mo), str(po)], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"catalogue: msgfmt {po}: {result.stderr.strip()}")
        with open(mo, "rb") as f:
            translations = gettext.GNUTranslations(f)
    # The header (the empty message) is no message; untranslated entries
    # stay English at run time anyway. A message with plural forms comes
    # keyed (singular, index).
    catalog = translations._catalog
    messages = {english: text for english, text in catalog.items() if isinstance(english, str) and english and text}
    plurals: dict[str, list[str]] = {}
    for key, text in catalog.items():
        if isinstance(key, tuple):
            plurals.setdefault(key[0], {})[key[1]] = text
    forms = {english: [by_index[k] for k in sorted(by_index)] for english, by_index in plurals.items()}
    forms = {english: texts for english, texts in forms.items() if all(texts)}
    return Catalogue(messages, forms, plural_rule(po, catalog.get("", "")))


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


def by_bytes(texts):
    # Sorted as std::string_view compares: by UTF-8 bytes.
    return sorted(texts, key=lambda text: text.encode("utf-8"))


def write_cpp(catalogues: dict[str, Catalogue]) -> str:
    lines = ["// Made by i18n/tools/catalogue.py from po/*.po: do not edit.",
             '#include "catalogue_table.h"', "", "namespace orvane::i18n::detail {", "namespace {"]
    entries = []
    for language, catalogue in catalogues.items():
        name = re.sub(r"\W", "_", language)
        lines.append(f"const Message k_{name}[] = {{")
        for english in by_bytes(catalogue.messages):
            lines.append(f"    {{{cpp_literal(english)}, {cpp_literal(catalogue.messages[english])}}},")
        lines.append("};")
        plurals, plural_count = "nullptr", "0"
        if catalogue.plurals:
            for k, english in enumerate(by_bytes(catalogue.plurals)):
                forms = ", ".join(cpp_literal(text) for text in catalogue.plurals[english])
                lines.append(f"const char* const k_{name}_forms_{k}[] = {{{forms}}};")
            lines.append(f"const PluralMessage k_{name}_plurals[] = {{")
            for k, english in enumerate(by_bytes(catalogue.plurals)):
                lines.append(f"    {{{cpp_literal(english)}, k_{name}_forms_{k}, "
                             f"{len(catalogue.plurals[english])}}},")
            lines.append("};")
            plurals, plural_count = f"k_{name}_plurals", f"sizeof k_{name}_plurals / sizeof k_{name}_plurals[0]"
        lines.append(f"std::size_t PluralForm_{name}([[maybe_unused]] unsigned long n) {{")
        lines.append(f"  return static_cast<std::size_t>({catalogue.plural_rule});")
        lines.append("}")
        entries.append(f'    {{"{language}", k_{name}, sizeof k_{name} / sizeof k_{name}[0], {plurals}, '
                       f"{plural_count}, PluralForm_{name}}},")
    lines.append("}  // namespace")
    lines.append("const Catalogue kCatalogues[] = {")
    lines.extend(entries)
    lines.append("};")
    lines.append(f"const std::size_t kCatalogueCount = {len(catalogues)};")
    lines.append("}  // namespace orvane::i18n::detail")
    return "\n".join(lines) + "\n"


def write_js(catalogues: dict[str, Catalogue]) -> str:
    tables = {language: {**catalogue.messages, **catalogue.plurals} for language, catalogue in catalogues.items()}
    body = json.dumps(tables, ensure_ascii=False, sort_keys=True, indent=1)
    rules = ",\n".join(f" {json.dumps(language)}: (n) => Number({catalogue.plural_rule})"
                       for language, catalogue in sorted(catalogues.items()))
    return ("// Made by i18n/tools/catalogue.py from po/*.po: do not edit.\n"
            f"export const CATALOGUES = {body};\n"
            f"export const PLURAL_FORMS = {{\n{rules}\n}};\n")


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
