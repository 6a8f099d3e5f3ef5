"""Glyph outlines from a TrueType font (or the first font of a collection), as
polygons for raster.fill. Enough of the format for the installed CJK font:
cmap formats 4 and 12, simple and composite glyphs, horizontal metrics.
"""

import struct

import raster

DEFAULT_FONT = '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc'


def _u16(d, o):
    return struct.unpack_from('>H', d, o)[0]


def _i16(d, o):
    return struct.unpack_from('>h', d, o)[0]


def _u32(d, o):
    return struct.unpack_from('>I', d, o)[0]


class Font:
    def __init__(self, path=DEFAULT_FONT, index=0):
        with open(path, 'rb') as f:
            d = self.data = f.read()
        base = _u32(d, 12 + 4 * index) if d[:4] == b'ttcf' else 0
        self.tables = {}
        for i in range(_u16(d, base + 4)):
            rec = base + 12 + 16 * i
            self.tables[d[rec:rec + 4].decode('latin-1')] = _u32(d, rec + 8)
        head = self.tables['head']
        self.units_per_em = _u16(d, head + 18)
        long_loca = _i16(d, head + 50) == 1
        glyph_count = _u16(d, self.tables['maxp'] + 4)
        hhea = self.tables['hhea']
        self.ascender = _i16(d, hhea + 4)
        self.descender = _i16(d, hhea + 6)
        self.metric_count = _u16(d, hhea + 34)
        loca = self.tables['loca']
        if long_loca:
            self.loca = [_u32(d, loca + 4 * i) for i in range(glyph_count + 1)]
        else:
            self.loca = [2 * _u16(d, loca + 2 * i) for i in range(glyph_count + 1)]
        self.cmap = self._read_cmap()
        self._cache = {}

    def _read_cmap(self):
        d, cmap = self.data, self.tables['cmap']
        subtables = {}
        for i in range(_u16(d, cmap + 2)):
            rec = cmap + 4 + 8 * i
            subtables[(_u16(d, rec), _u16(d, rec + 2))] = cmap + _u32(d, rec + 4)
        mapping = {}
        if (3, 10) in subtables and _u16(d, subtables[(3, 10)]) == 12:
            t = subtables[(3, 10)]
            for g in range(_u32(d, t + 12)):
                start, end, glyph = struct.unpack_from('>III', d, t + 16 + 12 * g)
                for c in range(start, end + 1):
                    mapping[c] = glyph + c - start
            return mapping
        t = subtables[(3, 1)]
        if _u16(d, t) != 4:
            raise ValueError('unsupported cmap')
        segments = _u16(d, t + 6) // 2
        ends, starts = t + 14, t + 16 + 2 * segments
        deltas, offsets = starts + 2 * segments, starts + 4 * segments
        for s in range(segments):
            end, start = _u16(d, ends + 2 * s), _u16(d, starts + 2 * s)
            delta, offset = _i16(d, deltas + 2 * s), _u16(d, offsets + 2 * s)
            for c in range(start, min(end, 0xFFFE) + 1):
                if offset == 0:
                    glyph = (c + delta) & 0xFFFF
                else:
                    glyph = _u16(d, offsets + 2 * s + offset + 2 * (c - start))
                    glyph = (glyph + delta) & 0xFFFF if glyph else 0
                if glyph:
                    mapping[c] = glyph
        return mapping

    def advance(self, glyph):
        hmtx = self.tables['hmtx']
        return _u16(self.data, hmtx + 4 * min(glyph, self.metric_count - 1))

    def outline(self, glyph):
        """Contours of (x, y, on_curve) in font units, y up."""
        if glyph in self._cache:
            return self._cache[glyph]
        d = self.data
        start, end = self.loca[glyph], self.loca[glyph + 1]
        contours = []
        if end > start:
            p = self.tables['glyf'] + start
            count = _i16(d, p)
            contours = self._simple(p, count) if count >= 0 else self._composite(p)
        self._cache[glyph] = contours
        return contours

    def _simple(self, p, count):
        d = self.data
        ends = [_u16(d, p + 10 + 2 * i) for i in range(count)]
        if not ends:
            return []
        q = p + 12 + 2 * count + _u16(d, p + 10 + 2 * count)
        total = ends[-1] + 1
        flags = []
        while len(flags) < total:
            f = d[q]
            q += 1
            flags.append(f)
            if f & 8:
                flags += [f] * d[q]
                q += 1
        coords = []
        for short_bit, same_bit in ((2, 16), (4, 32)):
            value, values = 0, []
            for f in flags:
                if f & short_bit:
                    delta = d[q] if f & same_bit else -d[q]
                    q += 1
                elif f & same_bit:
                    delta = 0
                else:
                    delta = _i16(d, q)
                    q += 2
                value += delta
                values.append(value)
            coords.append(values)
        points = [(x, y, f & 1) for x, y, f in zip(coords[0], coords[1], flags)]
        contours, first = [], 0
        for e in ends:
            contours.append(points[first:e + 1])
            first = e + 1
        return contours

    def _composite(self, p):
        d = self.data
        q = p + 10
        contours = []
        while True:
            flags, glyph = _u16(d, q), _u16(d, q + 2)
            q += 4
            if flags & 1:
                dx, dy = _i16(d, q), _i16(d, q + 2)
                q += 4
            else:
                dx, dy = struct.unpack_from('>bb', d, q)
                q += 2
            if not flags & 2:
                dx = dy = 0  # point matching: not used by this font
            a, b, c, e = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                a = e = _i16(d, q) / 16384.0
                q += 2
            elif flags & 0x40:
                a, e = _i16(d, q) / 16384.0, _i16(d, q + 2) / 16384.0
                q += 4
            elif flags & 0x80:
                a, b, c, e = (_i16(d, q + 2 * i) / 16384.0 for i in range(4))
                q += 8
            for contour in self.outline(glyph):
                contours.append([(a * x + c * y + dx, b * x + e * y + dy, on) for x, y, on in contour])
            if not flags & 0x20:
                return contours

    def glyph(self, char):
        return self.cmap.get(ord(char), 0)

    def measure(self, text, size):
        return sum(self.advance(self.glyph(ch)) for ch in text) * size / self.units_per_em

    def contours(self, text, size, x, baseline, spacing=0.0):
        """Polygons of the text laid out from (x, baseline) in pixels, y down."""
        scale = size / self.units_per_em
        out = []
        for ch in text:
            glyph = self.glyph(ch)
            for contour in self.outline(glyph):
                pts = _flatten(contour)
                if len(pts) >= 3:
                    out.append([(x + px * scale, baseline - py * scale) for px, py in pts])
            x += self.advance(glyph) * scale + spacing
        return out


def _flatten(contour, steps=6):
    """Quadratic B-spline contour -> polygon."""
    n = len(contour)
    if n == 0:
        return []
    start = next((i for i, pt in enumerate(contour) if pt[2]), None)
    if start is None:
        a, b = contour[0], contour[1 % n]
        origin = ((a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0)
        seq = contour[1:] + contour[:1]
    else:
        origin = contour[start][:2]
        seq = contour[start + 1:] + contour[:start]
    seq = seq + [(origin[0], origin[1], 1)]
    out = [origin]
    current, control = origin, None
    for x, y, on in seq:
        if on:
            if control is None:
                out.append((x, y))
            else:
                out += _quad(current, control, (x, y), steps)
                control = None
            current = (x, y)
        else:
            if control is not None:
                mid = ((control[0] + x) / 2.0, (control[1] + y) / 2.0)
                out += _quad(current, control, mid, steps)
                current = mid
            control = (x, y)
    return out[:-1]


def _quad(p0, p1, p2, steps):
    pts = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        pts.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                    u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return pts


_default = None


def default_font():
    global _default
    if _default is None:
        _default = Font()
    return _default


def text(canvas, string, size, color, x=None, baseline=None, center=None, bold=False, alpha=1.0,
         spacing=0.0):
    """Draws the text; with `center` (cx) it is centred horizontally there."""
    font = default_font()
    width = font.measure(string, size) + spacing * (len(string) - 1)
    if center is not None:
        x = center - width / 2.0
    contours = font.contours(string, size, x, baseline, spacing)
    mask = raster.fill(contours, canvas.width, canvas.height)
    if bold:
        for dx in (size * 0.035, size * 0.07):
            mask = mask | raster.fill(raster.translate(contours, dx, 0), canvas.width, canvas.height)
    canvas.paint(mask, color, alpha)
    return width
