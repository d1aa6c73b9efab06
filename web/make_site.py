#!/usr/bin/env python3
"""Puts the page together as one index.html.

A page opened from file:// may not load module scripts or start workers from
files, so everything goes inside index.html: the style sheet, the page's
modules as one inline module, and the worker's modules (the WebAssembly
module's loader, its binary inside, followed by the worker) as text that the
page turns into a blob. Chromium starts no module worker from a blob on a
file:// page, so the worker becomes a classic script, where the loader's
import.meta.url is the worker's own address. The modules import only their
siblings (catalogues.js and orvane.mjs are made by the build), by
"import ... from './NAME';" lines, and export only by "export"
in front of a declaration (or "export default NAME;" from the loader): those
lines are all this script rewrites.
"""
import argparse
import pathlib
import re
import sys

IMPORT = re.compile(r"^import\s+(?:\{[^}]*\}|\w+)\s+from\s+'\./([\w.-]+)';\s*$", re.M)
EXPORT_DECLARATION = re.compile(r"^export\s+(?=(?:async\s+)?(?:const|let|function|class)\b)", re.M)
EXPORT_DEFAULT = re.compile(r"^export\s+default\s+\w+;\s*$", re.M)


def bundle(entry: pathlib.Path, files: dict[str, pathlib.Path]) -> str:
    """`entry` after the siblings it imports, each once, imports and exports dropped."""
    done: set[str] = set()
    parts: list[str] = []

    def add(name: str) -> None:
        if name in done:
            return
        done.add(name)
        if name not in files:
            sys.exit(f"make_site: no module {name!r} to inline")
        source = files[name].read_text(encoding="utf-8")
        for imported in IMPORT.findall(source):
            add(imported)
        source = IMPORT.sub("", source)
        source = EXPORT_DECLARATION.sub("", source)
        source = EXPORT_DEFAULT.sub("", source)
        parts.append(f"// --- {name}\n{source}")

    add(entry.name)
    return "\n".join(parts)


def classic(source: str) -> str:
    """A bundle of modules as a classic worker script."""
    source = source.replace("import.meta.url", "self.location.href")
    if re.search(r"\bimport\s*[.(]|^\s*(?:import|export)\b", source, re.M):
        sys.exit("make_site: the worker still imports or exports after bundling")
    return source


def check_inline(text: str, what: str) -> str:
    if re.search(r"</script", text, re.I):
        sys.exit(f"make_site: {what} holds '</script', which would end its element early")
    return text


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", type=pathlib.Path, required=True)
    parser.add_argument("--module", type=pathlib.Path, required=True, help="the emscripten loader (.mjs)")
    parser.add_argument("--catalogues", type=pathlib.Path, required=True,
                        help="the message catalogues as an ES module (i18n/tools/catalogue.py --js)")
    parser.add_argument("--out", type=pathlib.Path, required=True)
    arguments = parser.parse_args()

    page = arguments.page
    files = {path.name: path for path in page.glob("*.js")}
    files["orvane.mjs"] = arguments.module
    files["catalogues.js"] = arguments.catalogues

    html = (page / "index.html").read_text(encoding="utf-8")
    pieces = {
        "/*@page.css@*/": (page / "page.css").read_text(encoding="utf-8"),
        "/*@worker@*/": check_inline(classic(bundle(page / "worker.js", files)), "the worker"),
        "/*@app@*/": check_inline(bundle(page / "app.js", files), "the page's script"),
    }
    for marker, text in pieces.items():
        if html.count(marker) != 1:
            sys.exit(f"make_site: index.html must hold {marker} once")
        html = html.replace(marker, text)

    arguments.out.mkdir(parents=True, exist_ok=True)
    (arguments.out / "index.html").write_text(html, encoding="utf-8")


if __name__ == "__main__":
    main()
