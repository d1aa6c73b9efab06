#!/usr/bin/env python3
"""The desktop icons: one PNG per hicolor size, each as large as its folder
says, with an alpha channel and something drawn in it, and an SVG that
parses and has a viewBox.

Usage: icons_test.py ICON_DIR APP_ID
"""

import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)


def png_pixels(path):
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', f'{path}: not a PNG'
    at, idat, header = 8, b'', None
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), f'{path}: not 8-bit RGBA'
    raw = zlib.decompress(idat)
    stride = width * 4 + 1
    # The generator writes filter type 0 only, so rows are the bytes as they are.
    alpha = [raw[y * stride + 1 + x * 4 + 3] for y in range(height) for x in range(width)]
    return width, height, alpha


def main():
    folder, app_id = sys.argv[1], sys.argv[2]
    failures = []
    for size in SIZES:
        path = f'{folder}/{size}/{app_id}.png'
        try:
            width, height, alpha = png_pixels(path)
            if (width, height) != (size, size):
                failures.append(f'{path}: {width}x{height}, not {size}x{size}')
            opaque = sum(1 for a in alpha if a == 255) / len(alpha)
            if not 0.3 < opaque < 0.95 or 0 not in alpha:
                failures.append(f'{path}: {opaque:.0%} opaque; an icon has both drawing and background')
        except (OSError, AssertionError) as error:
            failures.append(str(error))
    svg = ET.parse(f'{folder}/{app_id}.svg').getroot()
    if svg.tag != '{http://www.w3.org/2000/svg}svg' or not svg.get('viewBox'):
        failures.append('the SVG icon has no svg root with a viewBox')
    if len(svg.findall('{http://www.w3.org/2000/svg}polygon')) < 10:
        failures.append('the SVG icon draws almost nothing')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
