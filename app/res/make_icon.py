#!/usr/bin/env python3
"""Generate converter.ico, the application icon, next to this script.

The picture is a sheet of paper with lines of text, a downward arrow and a
small two-column table: text lines going back into a table.  Each size
(48, 32, 16 px) has its own pixel-fitted layout and is rasterised from
simple polygons with 4x4 supersampling; the 16 px layout uses only
pixel-aligned shapes so it stays crisp.  Every size is stored four times:
32-bit colour with alpha (coverage as alpha, for smooth edges), 24-bit
colour, 256 colours (6x6x6 cube plus greys) and 16 colours (the Windows VGA
palette), the palette images quantised from the 24-bit drawing by nearest
colour; transparency in those three comes from the 1-bit AND mask.  A
256 px image, the 48 px layout scaled, is stored PNG-compressed, as Windows
takes it for large icon views and high-DPI taskbars.

Standard library only and deterministic: the same bytes on every run.
Usage:  python3 app/res/make_icon.py
        python3 app/res/make_icon.py --png 256 icon-256.png --svg icon.svg
The second form draws the desktop's icons: PNGs with alpha at any size
(the 48 px layout scaled, 16 and 32 px their own) and a scalable SVG.
"""

import argparse
import math
import os
import struct
import zlib

SUPERSAMPLE = 4

# ---------------------------------------------------------------- colours

OUTLINE = (40, 46, 58)
PAPER_TOP = (255, 255, 255)
PAPER_BOTTOM = (230, 236, 245)
FOLD_TOP = (214, 221, 232)
FOLD_BOTTOM = (190, 199, 214)
TEXT = (36, 60, 140)
ARROW_EDGE = (150, 32, 16)
ARROW_TOP = (240, 90, 30)
ARROW_BOTTOM = (210, 50, 10)
HEADER_TOP = (60, 170, 100)
HEADER_BOTTOM = (34, 138, 78)
GRID = (160, 170, 186)
CELL = (252, 253, 255)


class Gradient:
    """Vertical linear gradient from c0 at y0 to c1 at y1 (pixel units)."""

    def __init__(self, y0, c0, y1, c1):
        self.y0, self.c0, self.y1, self.c1 = y0, c0, y1, c1

    def at(self, y):
        t = (y - self.y0) / (self.y1 - self.y0)
        t = min(1.0, max(0.0, t))
        return tuple(a + (b - a) * t for a, b in zip(self.c0, self.c1))


def colour_at(fill, y):
    return fill.at(y) if isinstance(fill, Gradient) else fill


# --------------------------------------------------------------- geometry

def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def inset(poly, d):
    """Shrink a simple polygon by moving every edge inwards by d."""
    n = len(poly)
    area = sum(poly[i][0] * poly[(i + 1) % n][1] - poly[(i + 1) % n][0] * poly[i][1]
               for i in range(n))
    sign = 1.0 if area > 0 else -1.0
    lines = []
    for i in range(n):
        (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % n]
        dx, dy = x1 - x0, y1 - y0
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * sign, dx / length * sign
        lines.append(((x0 + nx * d, y0 + ny * d), (dx, dy)))
    out = []
    for i in range(n):
        (px, py), (rx, ry) = lines[i - 1]
        (qx, qy), (sx, sy) = lines[i]
        denom = rx * sy - ry * sx
        t = ((qx - px) * sy - (qy - py) * sx) / denom
        out.append((px + rx * t, py + ry * t))
    return out


class Canvas:
    """Painter's-algorithm rasteriser on a supersampled grid.  A layout
    drawn for `design` pixels is scaled to `size`; the large sizes need
    fewer samples per pixel for smooth edges."""

    def __init__(self, size, design=None, supersample=SUPERSAMPLE):
        self.size = size
        self.scale = size / (design or size)
        self.s = supersample
        self.n = size * supersample
        self.samples = [[None] * self.n for _ in range(self.n)]

    def fill(self, poly, fill):
        s = self.s
        k = self.scale
        if k != 1:
            poly = [(x * k, y * k) for x, y in poly]
        ys = [p[1] for p in poly]
        row0 = max(0, int(min(ys) * s) - 1)
        row1 = min(self.n, int(max(ys) * s) + 2)
        edges = [(poly[i], poly[(i + 1) % len(poly)]) for i in range(len(poly))]
        for row in range(row0, row1):
            sy = (row + 0.5) / s
            xs = []
            for (xa, ya), (xb, yb) in edges:
                if (ya > sy) != (yb > sy):
                    xs.append(xa + (sy - ya) * (xb - xa) / (yb - ya))
            if not xs:
                continue
            xs.sort()
            colour = colour_at(fill, sy / k)
            line = self.samples[row]
            for a, b in zip(xs[0::2], xs[1::2]):
                # sample column c is inside when a <= (c + 0.5) / s < b
                c0 = max(0, math.ceil(a * s - 0.5))
                c1 = min(self.n, math.ceil(b * s - 0.5))
                for c in range(c0, c1):
                    line[c] = colour

    def outlined(self, poly, edge, fill, width=1.0):
        self.fill(poly, edge)
        self.fill(inset(poly, width), fill)

    def coverage(self, px, py):
        """How many samples of pixel (px, py) are covered, and their colour sums."""
        s = self.s
        acc = [0.0, 0.0, 0.0]
        count = 0
        for sy in range(py * s, py * s + s):
            for c in self.samples[sy][px * s:px * s + s]:
                if c is not None:
                    count += 1
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
        return count, acc

    def resolve(self, pixel):
        """Rows of pixel(count, sums) over every pixel's coverage, top row first."""
        return [[pixel(*self.coverage(px, py)) for px in range(self.size)] for py in range(self.size)]

    def pixels(self):
        """Resolve to rows of (r, g, b) or None (transparent), top row first."""
        samples = self.s * self.s

        def pixel(count, acc):
            # The AND mask is 1-bit: keep a pixel when at least half
            # covered, coloured by what covers it only (no halo).
            if count * 2 >= samples:
                return tuple(min(255, int(v / count + 0.5)) for v in acc)
            return None

        return self.resolve(pixel)

    def rgba(self):
        """Rows of (r, g, b, a): coverage becomes alpha, for PNG."""
        samples = self.s * self.s

        def pixel(count, acc):
            if count:
                return tuple(min(255, int(v / count + 0.5)) for v in acc) + (int(255 * count / samples + 0.5),)
            return (0, 0, 0, 0)

        return self.resolve(pixel)


class SvgCanvas:
    """Records the same drawing as SVG polygons in the layout's units."""

    def __init__(self, size):
        self.size = size
        self.gradients = []
        self.shapes = []

    def fill(self, poly, fill):
        points = " ".join(f"{x:.3f},{y:.3f}".replace(".000", "") for x, y in poly)
        if isinstance(fill, Gradient):
            name = f"g{len(self.gradients)}"
            self.gradients.append(
                f'<linearGradient id="{name}" gradientUnits="userSpaceOnUse" x1="0" y1="{fill.y0}" '
                f'x2="0" y2="{fill.y1}"><stop offset="0" stop-color="{hex_colour(fill.c0)}"/>'
                f'<stop offset="1" stop-color="{hex_colour(fill.c1)}"/></linearGradient>')
            paint = f"url(#{name})"
        else:
            paint = hex_colour(fill)
        self.shapes.append(f'<polygon points="{points}" fill="{paint}"/>')

    def outlined(self, poly, edge, fill, width=1.0):
        self.fill(poly, edge)
        self.fill(inset(poly, width), fill)

    def text(self):
        n = self.size
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{n}" height="{n}" viewBox="0 0 {n} {n}">\n'
                f'<defs>{"".join(self.gradients)}</defs>\n' + "\n".join(self.shapes) + "\n</svg>\n")


def hex_colour(c):
    return "#%02x%02x%02x" % tuple(int(v + 0.5) for v in c)


# ----------------------------------------------------------------- layouts

def draw_48(c=None):
    c = c if c is not None else Canvas(48)
    paper = [(3, 1), (23, 1), (31, 9), (31, 42), (3, 42)]
    c.outlined(paper, OUTLINE, Gradient(1, PAPER_TOP, 42, PAPER_BOTTOM))
    c.outlined([(23, 1), (31, 9), (23, 9)], OUTLINE, Gradient(1, FOLD_TOP, 9, FOLD_BOTTOM))
    for y, x1 in ((5, 20), (10, 27), (15, 24), (20, 27), (25, 22), (30, 26), (35, 24)):
        c.fill(rect(7, y, x1, y + 2), TEXT)

    arrow = [(37, 4), (43, 4), (43, 17), (47, 17), (40, 24), (33, 17), (37, 17)]
    c.outlined(arrow, ARROW_EDGE, Gradient(4, ARROW_TOP, 24, ARROW_BOTTOM))

    c.fill(rect(17, 26, 47, 47), OUTLINE)
    c.fill(rect(18, 27, 46, 31), Gradient(27, HEADER_TOP, 31, HEADER_BOTTOM))
    c.fill(rect(18, 32, 46, 46), CELL)
    c.fill(rect(18, 36, 46, 37), GRID)
    c.fill(rect(18, 41, 46, 42), GRID)
    c.fill(rect(31, 32, 32, 46), GRID)
    for y, a, b in ((33, 28, 43), (38, 26, 41), (43, 28, 39)):
        c.fill(rect(20, y, a, y + 2), TEXT)
        c.fill(rect(34, y, b, y + 2), TEXT)
    return c


def draw_32():
    c = Canvas(32)
    paper = [(2, 1), (15, 1), (21, 7), (21, 29), (2, 29)]
    c.outlined(paper, OUTLINE, Gradient(1, PAPER_TOP, 29, PAPER_BOTTOM))
    c.outlined([(15, 1), (21, 7), (15, 7)], OUTLINE, Gradient(1, FOLD_TOP, 7, FOLD_BOTTOM))
    for y, x1 in ((4, 13), (8, 18), (12, 16), (16, 18), (20, 15), (24, 17)):
        c.fill(rect(5, y, x1, y + 2), TEXT)

    arrow = [(25, 1), (29, 1), (29, 10), (32, 10), (27, 15), (22, 10), (25, 10)]
    c.outlined(arrow, ARROW_EDGE, Gradient(1, ARROW_TOP, 15, ARROW_BOTTOM))

    c.fill(rect(11, 17, 32, 32), OUTLINE)
    c.fill(rect(12, 18, 31, 21), Gradient(18, HEADER_TOP, 21, HEADER_BOTTOM))
    c.fill(rect(12, 22, 31, 31), CELL)
    c.fill(rect(12, 26, 31, 27), GRID)
    c.fill(rect(21, 22, 22, 31), GRID)
    for y, a, b in ((23, 19, 29), (28, 18, 28)):
        c.fill(rect(14, y, a, y + 2), TEXT)
        c.fill(rect(24, y, b, y + 2), TEXT)
    return c


def draw_16():
    # Pixel-aligned shapes only: every edge sits on a pixel boundary.
    c = Canvas(16)
    c.fill([(1, 0), (9, 0), (9, 1), (10, 1), (10, 2), (11, 2), (11, 15), (1, 15)], OUTLINE)
    c.fill(rect(2, 1, 10, 14), Gradient(1, PAPER_TOP, 14, PAPER_BOTTOM))
    c.fill(rect(9, 1, 10, 2), OUTLINE)                      # fold diagonal
    c.fill([(8, 1), (9, 1), (9, 2), (10, 2), (10, 3), (8, 3)], FOLD_BOTTOM)
    for y, x1 in ((3, 7), (5, 9), (7, 8), (9, 9), (11, 9)):
        c.fill(rect(3, y, x1, y + 1), TEXT)

    arrow = [(12, 0), (15, 0), (15, 4), (16, 4), (16, 5), (15, 5), (15, 6), (14, 6),
             (14, 7), (13, 7), (13, 6), (12, 6), (12, 5), (11, 5), (11, 4), (12, 4)]
    c.fill(arrow, Gradient(0, ARROW_TOP, 7, ARROW_BOTTOM))

    c.fill(rect(6, 8, 16, 16), OUTLINE)
    c.fill(rect(7, 9, 15, 11), Gradient(9, HEADER_TOP, 11, HEADER_BOTTOM))
    c.fill(rect(7, 12, 15, 15), CELL)
    c.fill(rect(7, 13, 15, 14), GRID)
    c.fill(rect(10, 12, 11, 15), GRID)
    return c


# ---------------------------------------------------------------- palettes

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def cube_and_greys():
    """6x6x6 colour cube (index 0 is black) plus 40 greys between its levels."""
    levels = (0, 51, 102, 153, 204, 255)
    pal = [(r, g, b) for r in levels for g in levels for b in levels]
    pal += [(v, v, v) for v in (round(255 * i / 41) for i in range(1, 41))]
    assert len(pal) == 256 and len(set(pal)) == 256
    return pal


PALETTE256 = cube_and_greys()


def distance(a, b):
    """Weighted ("redmean") squared RGB distance, integers only."""
    rmean = (a[0] + b[0]) // 2
    dr, dg, db = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    return (((512 + rmean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rmean) * db * db) >> 8)


def quantise(pixels, palette):
    cache = {}
    out = []
    for row in pixels:
        line = []
        for p in row:
            if p is None:
                line.append(0)  # black: XOR 0 under AND 1 is transparent
                continue
            if p not in cache:
                best, best_d = 0, None
                for i, q in enumerate(palette):
                    d = distance(p, q)
                    if best_d is None or d < best_d:
                        best, best_d = i, d
                cache[p] = best
            line.append(cache[p])
        out.append(line)
    return out


# ------------------------------------------------------------ ICO writing

def pad4(b):
    return b + b"\0" * (-len(b) % 4)


def bmp_image(pixels, bpp):
    """BITMAPINFOHEADER + palette + XOR bitmap + AND mask for one icon image."""
    h = len(pixels)
    w = len(pixels[0])
    if bpp == 24:
        palette = []
        xor_rows = []
        for row in reversed(pixels):
            line = bytearray()
            for p in row:
                r, g, b = p if p is not None else (0, 0, 0)
                line += bytes((b, g, r))
            xor_rows.append(pad4(bytes(line)))
    else:
        palette = VGA16 if bpp == 4 else PALETTE256
        indices = quantise(pixels, palette)
        xor_rows = []
        for row in reversed(indices):
            if bpp == 8:
                line = bytes(row)
            else:
                line = bytes((row[i] << 4) | (row[i + 1] if i + 1 < w else 0)
                             for i in range(0, w, 2))
            xor_rows.append(pad4(line))
    and_rows = []
    for row in reversed(pixels):
        line = bytearray((w + 7) // 8)
        for x, p in enumerate(row):
            if p is None:
                line[x >> 3] |= 0x80 >> (x & 7)
        and_rows.append(pad4(bytes(line)))
    xor = b"".join(xor_rows)
    mask = b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bpp, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + pal + xor + mask


def bmp_image_32(rows):
    """BITMAPINFOHEADER + BGRA bitmap + AND mask (set where nothing covers)."""
    h, w = len(rows), len(rows[0])
    xor = b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a)) for row in reversed(rows))
    and_rows = []
    for row in reversed(rows):
        line = bytearray((w + 7) // 8)
        for x, p in enumerate(row):
            if p[3] == 0:
                line[x >> 3] |= 0x80 >> (x & 7)
        and_rows.append(pad4(bytes(line)))
    mask = b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def build_ico():
    drawings = {48: draw_48(), 32: draw_32(), 16: draw_16()}
    # Largest first; the directory's width and height of 0 mean 256.
    entries = [(256, 32, png(draw_png(256)))]
    for size in (48, 32, 16):
        entries.append((size, 32, bmp_image_32(drawings[size].rgba())))
        pixels = drawings[size].pixels()
        for bpp in (24, 8, 4):
            entries.append((size, bpp, bmp_image(pixels, bpp)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for size, bpp, data in entries:
        colours = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in entries:
        out += data
    return bytes(out)


def png(rows):
    """An 8-bit RGBA PNG of `rows`, with no timestamp: the same bytes every run."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw_png(size):
    """The desktop's sizes: 16 keeps its pixel-fitted layout, the others are
    the 48 px layout scaled (24 down, 64 and up)."""
    if size == 16:
        return draw_16().rgba()
    if size == 32:
        return draw_32().rgba()
    return draw_48(Canvas(size, design=48, supersample=4 if size <= 64 else 2)).rgba()


def main():
    parser = argparse.ArgumentParser(description="Draw the application icon.")
    parser.add_argument("--png", nargs=2, action="append", default=[], metavar=("SIZE", "OUT"),
                        help="write a PNG of SIZE pixels (with alpha) to OUT")
    parser.add_argument("--svg", metavar="OUT", help="write the scalable icon to OUT")
    args = parser.parse_args()
    if not args.png and not args.svg:
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "converter.ico")
        data = build_ico()
        with open(path, "wb") as f:
            f.write(data)
        print(f"wrote {path} ({len(data)} bytes)")
        return
    for size, out in args.png:
        with open(out, "wb") as f:
            f.write(png(draw_png(int(size))))
    if args.svg:
        svg = SvgCanvas(48)
        draw_48(svg)
        with open(args.svg, "w", encoding="utf-8") as f:
            f.write(svg.text())


if __name__ == "__main__":
    main()
