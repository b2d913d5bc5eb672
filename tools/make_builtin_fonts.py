#!/usr/bin/env python3
"""Writes the ten built-in bitmap fonts to data/fonts/*.quillface.

The glyphs come from Debian font packages, which are downloaded with
`apt-get download` and unpacked into a temporary folder; nothing is
installed. Box-drawing and block characters that a console font lacks are
drawn here, on the line positions of the font's own box characters, so that
they join the ones it has.

The file names are C++ identifiers: the build embeds each file under its
name. Usage: tools/make_builtin_fonts.py [--packages DIR] [--out DIR]
  --packages DIR  a folder where the packages are already unpacked
  --out DIR       where the .quillface files go (default: data/fonts)
"""
import argparse
import glob
import gzip
import os
import struct
import subprocess
import sys
import tempfile

PACKAGES = ["xfonts-base", "fonts-spleen", "console-setup-linux", "fonts-sixtyfour"]
# console-setup-linux's documentation folder points at keyboard-configuration's,
# which holds the fonts' copyright files.
LICENCE_PACKAGES = ["keyboard-configuration"]

# Each licence file beside the fonts (data/fonts/LICENCES says which font it
# covers) and the copyright file of the Debian package it is copied from.
LICENCE_FILES = [
    ("COPYING.xfonts-base", "usr/share/doc/xfonts-base/copyright"),
    ("COPYING.fonts-spleen", "usr/share/doc/fonts-spleen/copyright"),
    ("COPYING.fonts-sixtyfour", "usr/share/doc/fonts-sixtyfour/copyright"),
    ("COPYING.console-setup", "usr/share/doc/keyboard-configuration/copyright"),
    ("COPYING.console-setup-fonts", "usr/share/doc/keyboard-configuration/copyright.fonts.gz"),
]

CONSOLE = "usr/share/consolefonts"
X11_MISC = "usr/share/fonts/X11/misc"
SIXTYFOUR = "usr/share/fonts/truetype/sixtyfour/C-64-Regular.ttf"

LATIN = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
BOX = set(range(0x2500, 0x25A0))


class Glyphs:
    """One cell size; each glyph a list of rows, each row a list of 0/1."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.map = {}

    def blank(self):
        return [[0] * self.width for _ in range(self.height)]


def load(path):
    data = open(path, "rb").read()
    return gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data


def usable(cp):
    """A character a cell can show: no controls, surrogates or non-characters."""
    if cp < 0x20 or 0x7F <= cp <= 0x9F:
        return False
    if 0xD800 <= cp <= 0xDFFF or cp > 0x10FFFF:
        return False
    return (cp & 0xFFFE) != 0xFFFE and not (0xFDD0 <= cp <= 0xFDEF)


# --- PSF console fonts --------------------------------------------------------

def read_psf(path):
    """The glyphs under their own character only (a console font's table
    also lists look-alikes, which are left out), and the look-alikes apart."""
    d = load(path)
    if d[:2] == b"\x36\x04":
        mode, size = d[2], d[3]
        count = 512 if mode & 1 else 256
        width, height, row_bytes, off = 8, size, 1, 4
        has_table = bool(mode & 6)
    elif d[:4] == b"\x72\xb5\x4a\x86":
        _, off, flags, count, size, height, width = struct.unpack_from("<7I", d, 4)
        row_bytes = (width + 7) // 8
        has_table = bool(flags & 1)
    else:
        raise ValueError("not a console font: " + path)
    bitmaps = []
    for i in range(count):
        rows = []
        for r in range(height):
            at = off + i * size + r * row_bytes
            value = int.from_bytes(d[at:at + row_bytes], "big")
            rows.append([(value >> (row_bytes * 8 - 1 - x)) & 1 for x in range(width)])
        bitmaps.append(rows)
    if not has_table:
        raise ValueError("console font without a character table: " + path)
    off += count * size
    own, alike = {}, {}
    for i in range(count):
        cps, in_sequence = [], False
        while True:
            if d[:2] == b"\x36\x04":
                (u,) = struct.unpack_from("<H", d, off)
                off += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:
                    in_sequence = True
                    continue
            else:
                b = d[off]
                if b == 0xFF:
                    off += 1
                    break
                if b == 0xFE:
                    in_sequence = True
                    off += 1
                    continue
                n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                u = ord(d[off:off + n].decode("utf-8"))
                off += n
            if not in_sequence:
                cps.append(u)
        if cps:
            own.setdefault(cps[0], bitmaps[i])
            for cp in cps[1:]:
                alike.setdefault(cp, bitmaps[i])
    return width, height, own, alike


def console_font(root, names):
    """The union of several console fonts cut from one design; a character
    drawn differently by two of them is a mistake in the choice of names."""
    result = None
    alikes = {}
    for name in names:
        w, h, own, alike = read_psf(os.path.join(root, CONSOLE, name))
        if result is None:
            result = Glyphs(w, h)
        if (w, h) != (result.width, result.height):
            raise ValueError(name + " has another cell size")
        for cp, rows in own.items():
            if cp in result.map and result.map[cp] != rows:
                raise ValueError("%s draws U+%04X differently" % (name, cp))
            result.map.setdefault(cp, rows)
        for cp, rows in alike.items():
            alikes.setdefault(cp, rows)
    # The no-break space and the soft hyphen are listed as look-alikes of the
    # blank and the hyphen, which is how they are drawn.
    for cp in (0xA0, 0xAD):
        if cp not in result.map and cp in alikes:
            result.map[cp] = alikes[cp]
    result.map = {cp: rows for cp, rows in result.map.items() if usable(cp)}
    return result


# --- PCF X11 fonts ------------------------------------------------------------

def read_pcf(path):
    d = load(path)
    if d[:4] != b"\x01fcp":
        raise ValueError("not a PCF font: " + path)
    (count,) = struct.unpack_from("<I", d, 4)
    tables = {}
    for i in range(count):
        kind, _, _, off = struct.unpack_from("<4I", d, 8 + 16 * i)
        tables[kind] = off

    def start(kind):
        off = tables[kind]
        (fmt,) = struct.unpack_from("<I", d, off)
        return fmt, off + 4, (">" if fmt & 4 else "<")

    accel = 0x100 if 0x100 in tables else 0x2
    _, o, e = start(accel)
    font_ascent, font_descent = struct.unpack_from(e + "ii", d, o + 8)

    fmt, o, e = start(0x4)
    metrics = []
    if fmt & 0x100:
        (n,) = struct.unpack_from(e + "H", d, o)
        o += 2
        for _ in range(n):
            metrics.append([b - 0x80 for b in d[o:o + 5]])
            o += 5
    else:
        (n,) = struct.unpack_from(e + "I", d, o)
        o += 4
        for _ in range(n):
            metrics.append(list(struct.unpack_from(e + "5h", d, o)))
            o += 12

    fmt, o, e = start(0x8)
    (n,) = struct.unpack_from(e + "I", d, o)
    o += 4
    offsets = struct.unpack_from(e + "%dI" % n, d, o)
    o += 4 * n
    sizes = struct.unpack_from(e + "4I", d, o)
    o += 16
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    msb_bit = bool(fmt & 8)
    msb_byte = bool(fmt & 4)
    bits = d[o:o + sizes[fmt & 3]]

    _, o, e = start(0x20)
    min2, max2, min1, max1, _ = struct.unpack_from(e + "5H", d, o)
    o += 10
    span = max2 - min2 + 1
    index = struct.unpack_from(e + "%dH" % (span * (max1 - min1 + 1)), d, o)

    glyphs = {}
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            gi = index[(b1 - min1) * span + (b2 - min2)]
            if gi == 0xFFFF:
                continue
            lsb, rsb, advance, ascent, descent = metrics[gi]
            w = rsb - lsb
            stride = ((w + pad * 8 - 1) // (pad * 8)) * pad if w > 0 else 0
            rows = []
            for r in range(ascent + descent):
                row = bytearray(bits[offsets[gi] + r * stride: offsets[gi] + (r + 1) * stride])
                if not msb_byte and unit > 1:
                    for u in range(0, len(row), unit):
                        row[u:u + unit] = row[u:u + unit][::-1]
                rows.append([((row[x // 8] >> (7 - x % 8)) if msb_bit else (row[x // 8] >> (x % 8))) & 1
                             for x in range(w)])
            glyphs[(b1 << 8) | b2] = (lsb, advance, ascent, rows)
    return font_ascent, font_descent, glyphs


def x11_font(root, name):
    ascent, descent, glyphs = read_pcf(os.path.join(root, X11_MISC, name))
    advances = {g[1] for g in glyphs.values()}
    if len(advances) != 1:
        raise ValueError(name + " is not monospaced")
    result = Glyphs(advances.pop(), ascent + descent)
    for cp, (lsb, _, glyph_ascent, rows) in glyphs.items():
        if not usable(cp):
            continue
        cell = result.blank()
        for gy, row in enumerate(rows):
            for gx, ink in enumerate(row):
                x, y = lsb + gx, ascent - glyph_ascent + gy
                if not ink:
                    continue
                if not (0 <= x < result.width and 0 <= y < result.height):
                    raise ValueError("%s: U+%04X reaches outside the cell" % (name, cp))
                cell[y][x] = 1
        result.map[cp] = cell
    return result


# --- TrueType outlines on a pixel grid ------------------------------------------

def ttf_tables(d):
    (n,) = struct.unpack_from(">H", d, 4)
    out = {}
    for i in range(n):
        tag, _, off, length = struct.unpack_from(">4sIII", d, 12 + 16 * i)
        out[tag.decode("latin-1")] = (off, length)
    return out


def ttf_cmap(d, tables):
    base = tables["cmap"][0]
    (n,) = struct.unpack_from(">H", d, base + 2)
    chosen = None
    for i in range(n):
        _, _, sub = struct.unpack_from(">HHI", d, base + 4 + 8 * i)
        if struct.unpack_from(">H", d, base + sub)[0] in (4, 12):
            chosen = base + sub
    fmt = struct.unpack_from(">H", d, chosen)[0]
    out = {}
    if fmt == 12:
        (groups,) = struct.unpack_from(">I", d, chosen + 12)
        for i in range(groups):
            first, last, gid = struct.unpack_from(">III", d, chosen + 16 + 12 * i)
            for cp in range(first, last + 1):
                out[cp] = gid + cp - first
        return out
    (seg2,) = struct.unpack_from(">H", d, chosen + 6)
    seg = seg2 // 2
    ends = struct.unpack_from(">%dH" % seg, d, chosen + 14)
    starts = struct.unpack_from(">%dH" % seg, d, chosen + 16 + seg2)
    deltas = struct.unpack_from(">%dh" % seg, d, chosen + 16 + 2 * seg2)
    range_at = chosen + 16 + 3 * seg2
    ranges = struct.unpack_from(">%dH" % seg, d, range_at)
    for s in range(seg):
        for cp in range(starts[s], ends[s] + 1):
            if cp == 0xFFFF:
                continue
            if ranges[s] == 0:
                gid = (cp + deltas[s]) & 0xFFFF
            else:
                at = range_at + 2 * s + ranges[s] + 2 * (cp - starts[s])
                gid = struct.unpack_from(">H", d, at)[0]
                gid = (gid + deltas[s]) & 0xFFFF if gid else 0
            if gid:
                out[cp] = gid
    return out


def ttf_contours(d, tables, gid, long_loca):
    """The outline of a glyph as closed polygons (curves flattened)."""
    loca = tables["loca"][0]
    if long_loca:
        a, b = struct.unpack_from(">II", d, loca + 4 * gid)
    else:
        a, b = [v * 2 for v in struct.unpack_from(">HH", d, loca + 2 * gid)]
    if a == b:
        return []
    g = tables["glyf"][0] + a
    (n_contours,) = struct.unpack_from(">h", d, g)
    if n_contours < 0:
        polygons, o = [], g + 10
        while True:
            flags, part = struct.unpack_from(">HH", d, o)
            o += 4
            if flags & 1:
                dx, dy = struct.unpack_from(">hh", d, o)
                o += 4
            else:
                dx, dy = struct.unpack_from(">bb", d, o)
                o += 2
            if not flags & 2:
                raise ValueError("composite glyph placed by points")
            if flags & 0xC8:
                raise ValueError("composite glyph with a scale")
            for poly in ttf_contours(d, tables, part, long_loca):
                polygons.append([(x + dx, y + dy) for x, y in poly])
            if not flags & 0x20:
                return polygons
    ends = struct.unpack_from(">%dH" % n_contours, d, g + 10)
    o = g + 10 + 2 * n_contours
    (instructions,) = struct.unpack_from(">H", d, o)
    o += 2 + instructions
    count = ends[-1] + 1
    flags = []
    while len(flags) < count:
        f = d[o]
        o += 1
        flags.append(f)
        if f & 8:
            flags.extend([f] * d[o])
            o += 1

    def coords(short_bit, same_bit):
        nonlocal o
        values, v = [], 0
        for f in flags:
            if f & short_bit:
                step = d[o]
                o += 1
                v += step if f & same_bit else -step
            elif not f & same_bit:
                v += struct.unpack_from(">h", d, o)[0]
                o += 2
            values.append(v)
        return values

    xs = coords(2, 16)
    ys = coords(4, 32)
    polygons, first = [], 0
    for end in ends:
        pts = [(xs[i], ys[i], flags[i] & 1) for i in range(first, end + 1)]
        first = end + 1
        polygons.append(flatten(pts))
    return polygons


def flatten(points):
    if not any(p[2] for p in points):
        raise ValueError("contour without a point on the curve")
    while not points[0][2]:
        points = points[1:] + points[:1]
    out = []
    n = len(points)
    i = 0
    while i < n:
        x0, y0, _ = points[i]
        out.append((x0, y0))
        j = (i + 1) % n
        if points[j][2]:
            i += 1
            continue
        # Quadratic pieces up to the next point on the curve.
        cx, cy, _ = points[j]
        k = (j + 1) % n
        while not points[k][2]:
            mx, my = (cx + points[k][0]) / 2, (cy + points[k][1]) / 2
            bezier(out, (x0, y0), (cx, cy), (mx, my))
            x0, y0 = mx, my
            cx, cy, _ = points[k]
            k = (k + 1) % n
        bezier(out, (x0, y0), (cx, cy), points[k][:2])
        if k <= i:
            break
        i = k
    return out


def bezier(out, a, c, b):
    for step in range(1, 8):
        t = step / 8
        out.append(((1 - t) ** 2 * a[0] + 2 * t * (1 - t) * c[0] + t * t * b[0],
                    (1 - t) ** 2 * a[1] + 2 * t * (1 - t) * c[1] + t * t * b[1]))


def inside(polygons, px, py):
    winding = 0
    for poly in polygons:
        for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
            if (y0 <= py) != (y1 <= py):
                x = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
                if x > px:
                    winding += 1 if y1 > y0 else -1
    return winding != 0


def pixel_outline_font(root, path, width, height):
    """An outline font drawn on a grid of one pixel per width-th of the em:
    each pixel is ink when its centre lies inside the outline."""
    d = open(os.path.join(root, path), "rb").read()
    tables = ttf_tables(d)
    head = tables["head"][0]
    (upem,) = struct.unpack_from(">H", d, head + 18)
    (long_loca,) = struct.unpack_from(">h", d, head + 50)
    (ascender,) = struct.unpack_from(">h", d, tables["hhea"][0] + 4)
    unit = upem / width
    result = Glyphs(width, height)
    for cp, gid in ttf_cmap(d, tables).items():
        if not usable(cp):
            continue
        polygons = ttf_contours(d, tables, gid, long_loca)
        cell = result.blank()
        for y in range(height):
            for x in range(width):
                if inside(polygons, (x + 0.5) * unit, ascender - (y + 0.5) * unit):
                    cell[y][x] = 1
        result.map[cp] = cell
    return result


# --- Box drawing and blocks ----------------------------------------------------

L, H, D = 1, 2, 3  # light, heavy, double

# Arms up, right, down, left of U+2500..U+257F; None for the dashed,
# rounded and diagonal ones, which are drawn apart.
ARMS = {
    0x2500: (0, L, 0, L), 0x2501: (0, H, 0, H), 0x2502: (L, 0, L, 0), 0x2503: (H, 0, H, 0),
    0x250C: (0, L, L, 0), 0x250D: (0, H, L, 0), 0x250E: (0, L, H, 0), 0x250F: (0, H, H, 0),
    0x2510: (0, 0, L, L), 0x2511: (0, 0, L, H), 0x2512: (0, 0, H, L), 0x2513: (0, 0, H, H),
    0x2514: (L, L, 0, 0), 0x2515: (L, H, 0, 0), 0x2516: (H, L, 0, 0), 0x2517: (H, H, 0, 0),
    0x2518: (L, 0, 0, L), 0x2519: (L, 0, 0, H), 0x251A: (H, 0, 0, L), 0x251B: (H, 0, 0, H),
    0x251C: (L, L, L, 0), 0x251D: (L, H, L, 0), 0x251E: (H, L, L, 0), 0x251F: (L, L, H, 0),
    0x2520: (H, L, H, 0), 0x2521: (H, H, L, 0), 0x2522: (L, H, H, 0), 0x2523: (H, H, H, 0),
    0x2524: (L, 0, L, L), 0x2525: (L, 0, L, H), 0x2526: (H, 0, L, L), 0x2527: (L, 0, H, L),
    0x2528: (H, 0, H, L), 0x2529: (H, 0, L, H), 0x252A: (L, 0, H, H), 0x252B: (H, 0, H, H),
    0x252C: (0, L, L, L), 0x252D: (0, L, L, H), 0x252E: (0, H, L, L), 0x252F: (0, H, L, H),
    0x2530: (0, L, H, L), 0x2531: (0, L, H, H), 0x2532: (0, H, H, L), 0x2533: (0, H, H, H),
    0x2534: (L, L, 0, L), 0x2535: (L, L, 0, H), 0x2536: (L, H, 0, L), 0x2537: (L, H, 0, H),
    0x2538: (H, L, 0, L), 0x2539: (H, L, 0, H), 0x253A: (H, H, 0, L), 0x253B: (H, H, 0, H),
    0x253C: (L, L, L, L), 0x253D: (L, L, L, H), 0x253E: (L, H, L, L), 0x253F: (L, H, L, H),
    0x2540: (H, L, L, L), 0x2541: (L, L, H, L), 0x2542: (H, L, H, L), 0x2543: (H, L, L, H),
    0x2544: (H, H, L, L), 0x2545: (L, L, H, H), 0x2546: (L, H, H, L), 0x2547: (H, H, L, H),
    0x2548: (L, H, H, H), 0x2549: (H, L, H, H), 0x254A: (H, H, H, L), 0x254B: (H, H, H, H),
    0x2550: (0, D, 0, D), 0x2551: (D, 0, D, 0), 0x2552: (0, D, L, 0), 0x2553: (0, L, D, 0),
    0x2554: (0, D, D, 0), 0x2555: (0, 0, L, D), 0x2556: (0, 0, D, L), 0x2557: (0, 0, D, D),
    0x2558: (L, D, 0, 0), 0x2559: (D, L, 0, 0), 0x255A: (D, D, 0, 0), 0x255B: (L, 0, 0, D),
    0x255C: (D, 0, 0, L), 0x255D: (D, 0, 0, D), 0x255E: (L, D, L, 0), 0x255F: (D, L, D, 0),
    0x2560: (D, D, D, 0), 0x2561: (L, 0, L, D), 0x2562: (D, 0, D, L), 0x2563: (D, 0, D, D),
    0x2564: (0, D, L, D), 0x2565: (0, L, D, L), 0x2566: (0, D, D, D), 0x2567: (L, D, 0, D),
    0x2568: (D, L, 0, L), 0x2569: (D, D, 0, D), 0x256A: (L, D, L, D), 0x256B: (D, L, D, L),
    0x256C: (D, D, D, D),
    0x2574: (0, 0, 0, L), 0x2575: (L, 0, 0, 0), 0x2576: (0, L, 0, 0), 0x2577: (0, 0, L, 0),
    0x2578: (0, 0, 0, H), 0x2579: (H, 0, 0, 0), 0x257A: (0, H, 0, 0), 0x257B: (0, 0, H, 0),
    0x257C: (0, H, 0, L), 0x257D: (L, 0, H, 0), 0x257E: (0, L, 0, H), 0x257F: (H, 0, L, 0),
}

# Dashed lines: (horizontal, weight, dashes).
DASHES = {
    0x2504: (True, L, 3), 0x2505: (True, H, 3), 0x2506: (False, L, 3), 0x2507: (False, H, 3),
    0x2508: (True, L, 4), 0x2509: (True, H, 4), 0x250A: (False, L, 4), 0x250B: (False, H, 4),
    0x254C: (True, L, 2), 0x254D: (True, H, 2), 0x254E: (False, L, 2), 0x254F: (False, H, 2),
}

# Rounded corners: the light corner with the same arms, and the pixel of the
# corner that is cut to round it (which end of the bands, on x and on y).
ROUNDED = {0x256D: ((0, L, L, 0), 0, 0), 0x256E: ((0, 0, L, L), 1, 0),
           0x256F: ((L, 0, 0, L), 1, 1), 0x2570: ((L, L, 0, 0), 0, 1)}


def ink_band(rows, horizontal):
    """The rows (or columns) that a straight line glyph inks, first to last."""
    if horizontal:
        hits = [y for y, row in enumerate(rows) if all(row)]
    else:
        hits = [x for x in range(len(rows[0])) if all(row[x] for row in rows)]
    if not hits or hits != list(range(hits[0], hits[-1] + 1)):
        raise ValueError("a line glyph that is not one straight band")
    return hits[0], hits[-1]


def rails(rows, horizontal):
    """The span of a double line glyph's two rails, first to last, and the
    thickness of one rail."""
    if horizontal:
        hits = [y for y, row in enumerate(rows) if all(row)]
    else:
        hits = [x for x in range(len(rows[0])) if all(row[x] for row in rows)]
    gaps = [i for i in range(1, len(hits)) if hits[i] != hits[i - 1] + 1]
    if len(gaps) != 1 or gaps[0] * 2 != len(hits):
        raise ValueError("a double line glyph without two like rails")
    return (hits[0], hits[-1]), gaps[0]


class BoxGeometry:
    """Where the lines of each weight lie, taken from the font's own line
    glyphs; heavy and double lines it lacks are derived from the light one."""

    def __init__(self, glyphs):
        m = glyphs.map
        self.w, self.h = glyphs.width, glyphs.height
        self.band = {}
        self.band[(True, L)] = ink_band(m[0x2500], True)
        self.band[(False, L)] = ink_band(m[0x2502], False)
        for horizontal, cp, size in ((True, 0x2501, self.h), (False, 0x2503, self.w)):
            if cp in m:
                self.band[(horizontal, H)] = ink_band(m[cp], horizontal)
            else:
                a, b = self.band[(horizontal, L)]
                # One pixel more, on the side of the cell's middle.
                self.band[(horizontal, H)] = (a - 1, b) if a + b + 1 > size else (a, b + 1)
        self.rail = {}
        for horizontal, cp in ((True, 0x2550), (False, 0x2551)):
            if cp in m:
                self.band[(horizontal, D)], self.rail[horizontal] = rails(m[cp], horizontal)
            else:
                a, b = self.band[(horizontal, L)]
                self.band[(horizontal, D)], self.rail[horizontal] = (a - 1, b + 1), 1
        # Where the half blocks split the cell: as the font's own half blocks
        # do, so that the ones drawn here tile with them.
        self.half_y = half_split(m, 0x2580, 0x2584, True, self.h)
        self.half_x = half_split(m, 0x258C, 0x2590, False, self.w)


def half_split(m, first, second, horizontal, size):
    for cp, is_first in ((first, True), (second, False)):
        if cp in m:
            rows = m[cp]
            lines = rows if horizontal else [[row[x] for row in rows] for x in range(len(rows[0]))]
            inked = [i for i, line in enumerate(lines) if all(line)]
            if inked:
                return inked[-1] + 1 if is_first else inked[0]
    return size // 2


def fill(cell, x0, x1, y0, y1):
    for y in range(max(y0, 0), min(y1, len(cell) - 1) + 1):
        for x in range(max(x0, 0), min(x1, len(cell[0]) - 1) + 1):
            cell[y][x] = 1


def draw_arms(geo, cell, arms):
    up, right, down, left = arms
    w, h = geo.w, geo.h
    hb, vb = geo.band, geo.band
    vertical = [a for a in (up, down) if a]
    horizontal = [a for a in (left, right) if a]
    v_double = D in (up, down)
    h_double = D in (left, right)

    # Double arms: the outline of the union of their bands, the cell's edges
    # left open so that the rails run on into the next cell.
    union = set()

    def band_x(weight):
        return vb[(False, weight)]

    def band_y(weight):
        return hb[(True, weight)]

    if h_double or v_double:
        if h_double:
            ya, yb = band_y(D)
            if v_double:
                cx0, cx1 = band_x(D)
            elif vertical:
                cx0, cx1 = band_x(L)
            else:
                cx0, cx1 = 0, w - 1
            if left == D:
                union |= {(x, y) for x in range(0, cx1 + 1) for y in range(ya, yb + 1)}
            if right == D:
                union |= {(x, y) for x in range(cx0, w) for y in range(ya, yb + 1)}
        if v_double:
            xa, xb = band_x(D)
            if h_double:
                cy0, cy1 = band_y(D)
            elif horizontal:
                cy0, cy1 = band_y(L)
            else:
                cy0, cy1 = 0, h - 1
            if up == D:
                union |= {(x, y) for x in range(xa, xb + 1) for y in range(0, cy1 + 1)}
            if down == D:
                union |= {(x, y) for x in range(xa, xb + 1) for y in range(cy0, h)}

        def in_union(x, y):
            if x < 0 or x >= w or y < 0 or y >= h:
                # Past the edge a rail goes on as it reached the edge.
                return (min(max(x, 0), w - 1), min(max(y, 0), h - 1)) in union
            return (x, y) in union

        # A pixel is ink when it lies within one rail's thickness of the
        # outside of the union (across: the vertical rails' width; down: the
        # horizontal rails' height).
        tx, ty = geo.rail[False], geo.rail[True]
        for (x, y) in union:
            if any(not in_union(x + dx, y + dy) for dx in range(-tx, tx + 1) for dy in range(-ty, ty + 1)):
                cell[y][x] = 1

    # Single (light or heavy) arms.
    if v_double:
        xa, xb = band_x(D)
        both = up == D and down == D
        for arm, sign in ((right, 1), (left, -1)):
            if not arm or arm == D:
                continue
            y0, y1 = band_y(arm)
            if left and right and left != D and right != D:
                fill(cell, 0, w - 1, y0, y1)
            elif sign > 0:
                fill(cell, xb if both else xa, w - 1, y0, y1)
            else:
                fill(cell, 0, xa if both else xb, y0, y1)
        return
    if h_double:
        ya, yb = band_y(D)
        both = left == D and right == D
        for arm, sign in ((down, 1), (up, -1)):
            if not arm or arm == D:
                continue
            x0, x1 = band_x(arm)
            if up and down and up != D and down != D:
                fill(cell, x0, x1, 0, h - 1)
            elif sign > 0:
                fill(cell, x0, x1, yb if both else ya, h - 1)
            else:
                fill(cell, x0, x1, 0, ya if both else yb)
        return
    # Only light and heavy: each arm runs from the far side of the widest
    # crossing band (the light one when nothing crosses) to the edge.
    vx = [band_x(a) for a in vertical] or [band_x(L)]
    hy = [band_y(a) for a in horizontal] or [band_y(L)]
    vx0, vx1 = min(b[0] for b in vx), max(b[1] for b in vx)
    hy0, hy1 = min(b[0] for b in hy), max(b[1] for b in hy)
    if right:
        y0, y1 = band_y(right)
        fill(cell, vx0, w - 1, y0, y1)
    if left:
        y0, y1 = band_y(left)
        fill(cell, 0, vx1, y0, y1)
    if down:
        x0, x1 = band_x(down)
        fill(cell, x0, x1, hy0, h - 1)
    if up:
        x0, x1 = band_x(up)
        fill(cell, x0, x1, 0, hy1)


def draw_box(geo, cp):
    cell = [[0] * geo.w for _ in range(geo.h)]
    w, h = geo.w, geo.h
    if cp in ARMS:
        draw_arms(geo, cell, ARMS[cp])
    elif cp in DASHES:
        horizontal, weight, dashes = DASHES[cp]
        a, b = geo.band[(horizontal, weight)]
        length = w if horizontal else h
        for i in range(dashes):
            s, e = i * length // dashes, (i + 1) * length // dashes - 1
            e = max(s, e - max(1, (e - s + 1) // 3))  # a gap at each dash's end
            if horizontal:
                fill(cell, s, e, a, b)
            else:
                fill(cell, a, b, s, e)
    elif cp in ROUNDED:
        arms, xend, yend = ROUNDED[cp]
        draw_arms(geo, cell, arms)
        x0, x1 = geo.band[(False, L)]
        y0, y1 = geo.band[(True, L)]
        cell[y1 if yend else y0][x1 if xend else x0] = 0
    elif cp in (0x2571, 0x2572, 0x2573):
        cell = draw_diagonals(w, h, cp)
    else:
        raise ValueError("no drawing for U+%04X" % cp)
    return cell


def draw_diagonals(w, h, cp):
    """Corner to corner, one pixel per step along the longer side."""
    cell = [[0] * w for _ in range(h)]
    rising, falling = cp in (0x2571, 0x2573), cp in (0x2572, 0x2573)
    if h >= w:
        for y in range(h):
            x = y * w // h
            if falling:
                cell[y][x] = 1
            if rising:
                cell[y][w - 1 - x] = 1
    else:
        for x in range(w):
            y = x * h // w
            if falling:
                cell[y][x] = 1
            if rising:
                cell[h - 1 - y][x] = 1
    return cell


def eighths(k, size):
    return (2 * k * size + 8) // 16


def draw_block(geo, cp):
    w, h = geo.w, geo.h
    cell = [[0] * w for _ in range(h)]
    hw, hh = geo.half_x, geo.half_y
    if cp == 0x2580:
        fill(cell, 0, w - 1, 0, hh - 1)
    elif cp == 0x2584:
        fill(cell, 0, w - 1, hh, h - 1)
    elif cp == 0x258C:
        fill(cell, 0, hw - 1, 0, h - 1)
    elif 0x2581 <= cp <= 0x2588:
        fill(cell, 0, w - 1, h - eighths(cp - 0x2580, h), h - 1)
    elif 0x2589 <= cp <= 0x258F:
        fill(cell, 0, eighths(0x2590 - cp, w) - 1, 0, h - 1)
    elif cp == 0x2590:
        fill(cell, hw, w - 1, 0, h - 1)
    elif 0x2591 <= cp <= 0x2593:
        for y in range(h):
            for x in range(w):
                quarter = (x + 2 * (y % 2)) % 4
                cell[y][x] = int({0x2591: quarter == 2, 0x2592: (x + y) % 2 == 1,
                                  0x2593: quarter != 0}[cp])
    elif cp == 0x2594:
        fill(cell, 0, w - 1, 0, eighths(1, h) - 1)
    elif cp == 0x2595:
        fill(cell, w - eighths(1, w), w - 1, 0, h - 1)
    else:
        # Quadrants: upper left, upper right, lower left, lower right.
        quads = {0x2596: "..x.", 0x2597: "...x", 0x2598: "x...", 0x2599: "x.xx",
                 0x259A: "x..x", 0x259B: "xxx.", 0x259C: "xx.x", 0x259D: ".x..",
                 0x259E: ".xx.", 0x259F: ".xxx"}[cp]
        boxes = [(0, hw - 1, 0, hh - 1), (hw, w - 1, 0, hh - 1),
                 (0, hw - 1, hh, h - 1), (hw, w - 1, hh, h - 1)]
        for on, (x0, x1, y0, y1) in zip(quads, boxes):
            if on == "x":
                fill(cell, x0, x1, y0, y1)
    return cell


def complete_box_drawing(glyphs):
    """Adds every box-drawing and block character the font lacks. Returns
    how many were drawn and how many of the font's own ones this drawing
    would have drawn otherwise (a measure of how well they fit)."""
    geo = BoxGeometry(glyphs)
    drawn, differ = 0, []
    for cp in sorted(BOX):
        cell = draw_box(geo, cp) if cp < 0x2580 else draw_block(geo, cp)
        if cp in glyphs.map:
            if glyphs.map[cp] != cell:
                differ.append(cp)
            continue
        glyphs.map[cp] = cell
        drawn += 1
    return drawn, differ


def widen_to_nine(glyphs):
    """Nine-pixel cells as VGA text mode makes them: a ninth column, blank
    except for line and block characters, whose eighth column it repeats so
    that they join; shades repeat their first column to keep their pattern."""
    out = Glyphs(9, glyphs.height)
    for cp, rows in glyphs.map.items():
        if cp in (0x2591, 0x2592, 0x2593):
            out.map[cp] = [row + [row[0]] for row in rows]
        elif cp in (0x2571, 0x2572, 0x2573):
            out.map[cp] = draw_diagonals(9, glyphs.height, cp)
        elif cp in BOX:
            out.map[cp] = [row + [row[7]] for row in rows]
        else:
            out.map[cp] = [row + [0] for row in rows]
    return out


def subset(glyphs, keep):
    out = Glyphs(glyphs.width, glyphs.height)
    out.map = {cp: rows for cp, rows in glyphs.map.items() if cp in keep}
    return out


# --- The font file ------------------------------------------------------------

def font_text(glyphs):
    lines = ["quillface 1", "font %d %d %d" % (glyphs.width, glyphs.height, len(glyphs.map))]
    for cp in sorted(glyphs.map):
        rows = glyphs.map[cp]
        if len(rows) != glyphs.height or any(len(r) != glyphs.width for r in rows):
            raise ValueError("U+%04X has the wrong size" % cp)
        lines.append("glyph %d U+%04X" % (cp, cp))
        lines.extend("  " + "".join("#" if p else "." for p in row) for row in rows)
    return "\n".join(lines) + "\n"


def runs(cps):
    cps = sorted(cps)
    return sum(1 for i, c in enumerate(cps) if i == 0 or c != cps[i - 1] + 1)


def build(root):
    fonts = []

    vga8 = console_font(root, ["Uni1-VGA8.psf.gz", "Uni2-VGA8.psf.gz"])
    # Uni1-VGA14 is another 8 x 14 design; the two do not mix.
    vga14 = console_font(root, ["Uni2-VGA14.psf.gz"])
    vga16 = console_font(root, sorted(os.path.basename(p) for p in
                                      glob.glob(os.path.join(root, CONSOLE, "*-VGA16.psf.gz"))))
    for name, font in (("VGA 8x8", vga8), ("VGA 8x14", vga14), ("VGA 8x16", vga16)):
        drawn, differ = complete_box_drawing(font)
        print("%-10s box and block characters drawn: %d; own ones drawn otherwise: %s"
              % (name, drawn, " ".join("U+%04X" % c for c in differ) or "none"), file=sys.stderr)

    fonts.append(("font8x8", subset(vga8, LATIN | BOX)))
    fonts.append(("fixed_5x8", x11_font(root, "5x8.pcf.gz")))
    fonts.append(("sixtyfour", pixel_outline_font(root, SIXTYFOUR, 8, 8)))
    fonts.append(("vga_8x8", vga8))
    fonts.append(("fixed_6x13", x11_font(root, "6x13.pcf.gz")))
    fonts.append(("vga_8x14", vga14))
    fonts.append(("spleen_8x16", x11_font(root, "spleen-8x16.pcf.gz")))
    fonts.append(("vga_8x16", vga16))
    fonts.append(("vga_9x16", widen_to_nine(vga16)))
    fonts.append(("spleen_12x24", x11_font(root, "spleen-12x24.pcf.gz")))
    for name, font in fonts:
        missing = LATIN - set(font.map)
        if missing:
            raise ValueError("%s lacks %s" % (name, " ".join("U+%04X" % c for c in sorted(missing))))
    return fonts


def unpack_packages(folder):
    subprocess.run(["apt-get", "download"] + PACKAGES + LICENCE_PACKAGES, cwd=folder, check=True)
    for deb in glob.glob(os.path.join(folder, "*.deb")):
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(folder, "root")], check=True)
    return os.path.join(folder, "root")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--packages")
    parser.add_argument("--out", default=os.path.join(here, "..", "data", "fonts"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quillmere-fonts.") as work:
        root = args.packages or unpack_packages(work)
        fonts = build(root)
        os.makedirs(args.out, exist_ok=True)
        for name, font in fonts:
            text = font_text(font)
            with open(os.path.join(args.out, name + ".quillface"), "w", encoding="ascii", newline="\n") as f:
                f.write(text)
            print("%-14s %2d x %-2d %5d glyphs %3d runs %7d bytes"
                  % (name, font.width, font.height, len(font.map), runs(font.map), len(text)))
        for name, source in LICENCE_FILES:
            with open(os.path.join(args.out, name), "wb") as f:
                f.write(load(os.path.join(root, source)))


if __name__ == "__main__":
    main()
