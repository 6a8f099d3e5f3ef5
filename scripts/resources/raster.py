"""A tiny anti-aliased rasteriser for the bundle's pictures (stdlib only).

Shapes are closed polygons in pixel coordinates (y down). `fill` turns a list
of contours into a coverage mask (non-zero or even-odd rule, 5 sub-scanlines
per pixel row with exact horizontal coverage); a Canvas composites masks with
a paint (a colour or a gradient) and writes PNG, or JPEG through jpeg.py.
"""

import math
import struct
import zlib

SUBSAMPLES = 5


# --- colours and paints ---------------------------------------------------------

def rgb(hex_text, alpha=1.0):
    h = hex_text.lstrip('#')
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, alpha)


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def shade(color, factor):
    """Darker below 1, lighter above 1 (towards white)."""
    r, g, b, a = color
    if factor <= 1:
        return (r * factor, g * factor, b * factor, a)
    t = factor - 1
    return (r + (1 - r) * t, g + (1 - g) * t, b + (1 - b) * t, a)


def linear(p0, p1, stops):
    """A gradient along p0 -> p1; stops are (offset, colour) pairs."""
    (x0, y0), (x1, y1) = p0, p1
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1.0
    stops = sorted(stops)

    def paint(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / length2
        if t <= stops[0][0]:
            return stops[0][1]
        for (o0, c0), (o1, c1) in zip(stops, stops[1:]):
            if t <= o1:
                return mix(c0, c1, (t - o0) / ((o1 - o0) or 1.0))
        return stops[-1][1]
    return paint


def vertical(y0, y1, top, bottom):
    return linear((0, y0), (0, y1), [(0.0, top), (1.0, bottom)])


def radial(cx, cy, r, inner, outer):
    def paint(x, y):
        t = min(1.0, math.hypot(x - cx, y - cy) / r)
        return mix(inner, outer, t)
    return paint


# --- shapes (lists of closed contours) -------------------------------------------

def _orient_ccw(points):
    area = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        area += x0 * y1 - x1 * y0
    # y grows downwards, so a positive sum runs clockwise on screen.
    return points if area <= 0 else points[::-1]


def arc_points(cx, cy, rx, ry, a0, a1, steps=None):
    if steps is None:
        steps = max(8, int(abs(a1 - a0) * max(rx, ry) / 1.5))
    return [(cx + rx * math.cos(a0 + (a1 - a0) * i / steps),
             cy + ry * math.sin(a0 + (a1 - a0) * i / steps)) for i in range(steps + 1)]


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return [_orient_ccw(arc_points(cx, cy, rx, ry, 0, 2 * math.pi)[:-1])]


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def rect(x, y, w, h):
    return [_orient_ccw([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])]


def rounded_rect(x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    if r == 0:
        return rect(x, y, w, h)
    pts = []
    pts += arc_points(x + w - r, y + r, r, r, -math.pi / 2, 0)
    pts += arc_points(x + w - r, y + h - r, r, r, 0, math.pi / 2)
    pts += arc_points(x + r, y + h - r, r, r, math.pi / 2, math.pi)
    pts += arc_points(x + r, y + r, r, r, math.pi, 1.5 * math.pi)
    return [_orient_ccw(pts)]


def polygon(points):
    return [_orient_ccw(list(points))]


def capsule(p0, p1, width):
    """A line from p0 to p1 with round caps."""
    (x0, y0), (x1, y1) = p0, p1
    r = width / 2.0
    a = math.atan2(y1 - y0, x1 - x0)
    pts = arc_points(x1, y1, r, r, a - math.pi / 2, a + math.pi / 2)
    pts += arc_points(x0, y0, r, r, a + math.pi / 2, a + 1.5 * math.pi)
    return [_orient_ccw(pts)]


def stroke(points, width, closed=False):
    """A polyline drawn with round joins and caps (union of capsules)."""
    pts = list(points) + ([points[0]] if closed else [])
    out = []
    for p0, p1 in zip(pts, pts[1:]):
        out += capsule(p0, p1, width)
    return out


def ring(cx, cy, r, width):
    return circle(cx, cy, r + width / 2) + [c[::-1] for c in circle(cx, cy, r - width / 2)]


def arc_stroke(cx, cy, r, a0, a1, width):
    return stroke(arc_points(cx, cy, r, r, a0, a1), width)


def translate(contours, dx, dy):
    return [[(x + dx, y + dy) for x, y in c] for c in contours]


# --- coverage masks ---------------------------------------------------------------

class Mask:
    def __init__(self, width, height, data=None):
        self.width, self.height = width, height
        self.data = data if data is not None else [0.0] * (width * height)

    def combine(self, other, op):
        return Mask(self.width, self.height, [op(a, b) for a, b in zip(self.data, other.data)])

    def __or__(self, other):
        return self.combine(other, max)

    def __sub__(self, other):
        return self.combine(other, lambda a, b: a * (1.0 - b))

    def __and__(self, other):
        return self.combine(other, lambda a, b: a * b)


def fill(contours, width, height, evenodd=False):
    """Coverage of the contours on a width x height grid."""
    mask = Mask(width, height)
    edges = []
    for contour in contours:
        for (x0, y0), (x1, y1) in zip(contour, contour[1:] + contour[:1]):
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    if not edges:
        return mask
    ymin = max(0, int(math.floor(min(min(e[1], e[3]) for e in edges))))
    ymax = min(height - 1, int(math.ceil(max(max(e[1], e[3]) for e in edges))))
    step = 1.0 / SUBSAMPLES
    data = mask.data
    for row in range(ymin, ymax + 1):
        partial = [0.0] * (width + 1)
        solid = [0.0] * (width + 1)
        touched = False
        for k in range(SUBSAMPLES):
            ys = row + (k + 0.5) * step
            crossings = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= ys < y1) or (y1 <= ys < y0):
                    crossings.append((x0 + (ys - y0) * (x1 - x0) / (y1 - y0), 1 if y1 > y0 else -1))
            if not crossings:
                continue
            crossings.sort()
            winding = 0
            for i, (x, direction) in enumerate(crossings[:-1]):
                winding = winding + 1 if evenodd else winding + direction
                inside = (winding % 2 == 1) if evenodd else winding != 0
                if not inside:
                    continue
                xa, xb = max(0.0, x), min(float(width), crossings[i + 1][0])
                if xb <= xa:
                    continue
                touched = True
                pa, pb = int(xa), int(math.ceil(xb)) - 1
                if pa == pb:
                    partial[pa] += (xb - xa) * step
                    continue
                partial[pa] += (pa + 1 - xa) * step
                partial[pb] += (xb - pb) * step
                solid[pa + 1] += step
                solid[pb] -= step
        if not touched:
            continue
        run = 0.0
        base = row * width
        for px in range(width):
            run += solid[px]
            value = run + partial[px]
            if value > 0:
                data[base + px] = min(1.0, value)
    return mask


# --- canvas -----------------------------------------------------------------------

class Canvas:
    """Straight-alpha RGBA in floats; (0, 0) is the top-left pixel."""

    def __init__(self, width, height, background=(0.0, 0.0, 0.0, 0.0)):
        self.width, self.height = width, height
        self.px = [list(background) for _ in range(width * height)]

    def mask(self, contours, evenodd=False):
        return fill(contours, self.width, self.height, evenodd)

    def paint(self, mask_or_contours, paint, alpha=1.0):
        mask = mask_or_contours if isinstance(mask_or_contours, Mask) else self.mask(mask_or_contours)
        solid = paint if isinstance(paint, tuple) else None
        width = self.width
        for i, cover in enumerate(mask.data):
            if cover <= 0:
                continue
            if solid is not None:
                sr, sg, sb, sa = solid
            else:
                sr, sg, sb, sa = paint(i % width + 0.5, i // width + 0.5)
            sa *= cover * alpha
            if sa <= 0:
                continue
            d = self.px[i]
            da = d[3] * (1.0 - sa)
            oa = sa + da
            d[0] = (sr * sa + d[0] * da) / oa
            d[1] = (sg * sa + d[1] * da) / oa
            d[2] = (sb * sa + d[2] * da) / oa
            d[3] = oa

    def fill_all(self, paint):
        self.paint(Mask(self.width, self.height, [1.0] * (self.width * self.height)), paint)

    def opaque(self):
        return all(p[3] >= 0.999 for p in self.px)

    def rows(self, channels):
        out = []
        for y in range(self.height):
            row = bytearray()
            for p in self.px[y * self.width:(y + 1) * self.width]:
                for c in range(channels):
                    row.append(max(0, min(255, int(round(p[c] * 255)))))
            out.append(bytes(row))
        return out

    def png(self):
        channels = 3 if self.opaque() else 4
        return encode_png(self.width, self.height, channels, self.rows(channels))

    def save_png(self, path):
        with open(path, 'wb') as f:
            f.write(self.png())


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def encode_png(width, height, channels, rows):
    """8-bit RGB (channels 3) or RGBA (4); each row filtered with the cheapest filter."""
    raw = bytearray()
    prev = bytes(width * channels)
    for row in rows:
        candidates = []
        for kind in range(5):
            out = bytearray([kind])
            for i, value in enumerate(row):
                left = row[i - channels] if i >= channels else 0
                up = prev[i]
                corner = prev[i - channels] if i >= channels else 0
                predictor = (0, left, up, (left + up) // 2, _paeth(left, up, corner))[kind]
                out.append((value - predictor) & 0xFF)
            candidates.append((sum(v if v < 128 else 256 - v for v in out[1:]), kind, out))
        raw += min(candidates)[2]
        prev = row

    def chunk(tag, body):
        return struct.pack('>I', len(body)) + tag + body + struct.pack('>I', zlib.crc32(tag + body) & 0xFFFFFFFF)

    color_type = 2 if channels == 3 else 6
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, color_type, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))
