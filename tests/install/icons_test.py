#!/usr/bin/env python3
"""The desktop icons: one PNG per hicolor size, each as large as its folder
says, with an alpha channel and something drawn in it, and an SVG that
parses and has a viewBox.

Usage: icons_test.py ICON_DIR APP_ID [unittest arguments]
"""

import struct
import sys
import unittest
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


FOLDER = APP_ID = None


class Icons(unittest.TestCase):
    def test_a_png_per_size(self):
        for size in SIZES:
            with self.subTest(size=size):
                width, height, alpha = png_pixels(f'{FOLDER}/{size}/{APP_ID}.png')
                self.assertEqual((width, height), (size, size))
                # An icon has both drawing and background.
                opaque = sum(1 for a in alpha if a == 255) / len(alpha)
                self.assertTrue(0.3 < opaque < 0.95, f'{opaque:.0%} opaque')
                self.assertIn(0, alpha)

    def test_svg_draws_in_a_view_box(self):
        svg = ET.parse(f'{FOLDER}/{APP_ID}.svg').getroot()
        self.assertEqual(svg.tag, '{http://www.w3.org/2000/svg}svg')
        self.assertTrue(svg.get('viewBox'))
        self.assertGreaterEqual(len(svg.findall('{http://www.w3.org/2000/svg}polygon')), 10,
                                'the SVG icon draws almost nothing')


if __name__ == '__main__':
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    FOLDER, APP_ID = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
