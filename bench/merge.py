#!/usr/bin/env python3
"""The merge as a plain Python script, as a yardstick for orvane-merge's speed.

Single-byte walk over bytes. Usage: merge.py PAGE > OUT
"""
import sys

WHITE = b" \t\n\v\f\r"


def delete(s: bytes, index: int, count: int) -> bytes:
    index = max(index, 0)
    count = max(count, 0)
    if index >= len(s):
        return s
    count = min(count, len(s) - index)
    return s[:index] + s[index + count:]


def merge(line: bytes, translation: bytes) -> bytes:
    work = delete(line, line.find(b">") - 5, 6)
    lt = work.rfind(b"<")
    if lt >= 0:
        work = delete(work, lt, 7)
    old = work.lstrip(WHITE)
    return line.replace(old, translation) if old else line


def main() -> None:
    with open(sys.argv[1], "rb") as page:
        lines = page.read().split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    out = []
    i = 0
    while i < len(lines):
        current = lines[i]
        if b"<text>" in current and i + 1 < len(lines):
            candidate = lines[i + 1].lstrip(WHITE)
            if not candidate.startswith(b"<"):
                current = merge(current, candidate)
                i += 1
        out.append(current)
        i += 1
    sys.stdout.buffer.write(b"\n".join(out) + b"\n")


if __name__ == "__main__":
    main()
