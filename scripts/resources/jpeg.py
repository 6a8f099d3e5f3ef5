"""A small baseline JPEG writer (stdlib only): YCbCr 4:2:0, the usual
quantisation tables scaled by quality, and Huffman tables made to measure
for the picture (two passes), so no fixed table has to be carried here.
"""

import heapq
import math
import struct

_LUMA_Q = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
_CHROMA_Q = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32


def _zigzag():
    order = []
    for s in range(15):
        rows = range(min(s, 7), max(0, s - 7) - 1, -1) if s % 2 == 0 else range(max(0, s - 7), min(s, 7) + 1)
        order += [r * 8 + (s - r) for r in rows]
    return order


ZIGZAG = _zigzag()
_COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) / 2
         for x in range(8)] for u in range(8)]


def _scaled(table, quality):
    q = max(1, min(100, quality))
    factor = 5000 / q if q < 50 else 200 - 2 * q
    return [max(1, min(255, (v * factor + 50) // 100)) for v in table]


def _dct(block):
    """Separable 8x8 forward DCT of 64 level-shifted samples (row-major)."""
    tmp = [0.0] * 64
    for y in range(8):
        row = block[y * 8:y * 8 + 8]
        for u in range(8):
            c = _COS[u]
            tmp[y * 8 + u] = sum(row[x] * c[x] for x in range(8))
    out = [0.0] * 64
    for u in range(8):
        col = [tmp[y * 8 + u] for y in range(8)]
        for v in range(8):
            c = _COS[v]
            out[v * 8 + u] = sum(col[y] * c[y] for y in range(8))
    return out


def _category(value):
    value = abs(value)
    n = 0
    while value:
        n += 1
        value >>= 1
    return n


def _symbols(coefficients, previous_dc):
    """(dc symbol, dc bits), then (ac symbol, bits) pairs; bits are (size, value)."""
    dc = coefficients[0] - previous_dc
    size = _category(dc)
    out = [(size, (size, dc if dc >= 0 else dc + (1 << size) - 1))]
    run = 0
    last = max((i for i in range(1, 64) if coefficients[i]), default=0)
    for i in range(1, last + 1):
        c = coefficients[i]
        if c == 0:
            run += 1
            continue
        while run > 15:
            out.append((0xF0, (0, 0)))
            run -= 16
        size = _category(c)
        out.append(((run << 4) | size, (size, c if c >= 0 else c + (1 << size) - 1)))
        run = 0
    if last < 63:
        out.append((0x00, (0, 0)))
    return out


def _huffman(freq):
    """JPEG-style table: (bits[1..16], values, {symbol: (code, length)})."""
    freq = dict(freq)
    freq[256] = 1  # reserved: keeps any code from being all ones
    heap = [(count, symbol, [symbol]) for symbol, count in freq.items()]
    heapq.heapify(heap)
    size = {s: 0 for s in freq}
    while len(heap) > 1:
        c0, k0, s0 = heapq.heappop(heap)
        c1, k1, s1 = heapq.heappop(heap)
        for s in s0 + s1:
            size[s] += 1
        heapq.heappush(heap, (c0 + c1, min(k0, k1), s0 + s1))
    bits = [0] * 64
    for s in size:
        bits[size[s]] += 1
    for i in range(63, 16, -1):
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
    i = 16
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1
    ordered = sorted((s for s in size if s != 256), key=lambda s: (size[s], s))
    codes, values, code, k = {}, [], 0, 0
    for length in range(1, 17):
        for _ in range(bits[length]):
            symbol = ordered[k]
            k += 1
            codes[symbol] = (code, length)
            values.append(symbol)
            code += 1
        code <<= 1
    return bits[1:17], values, codes


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, value, length):
        if length == 0:
            return
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.count += length
        while self.count >= 8:
            self.count -= 8
            byte = (self.acc >> self.count) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.write((1 << (8 - self.count)) - 1, 8 - self.count)


def _segment(marker, body):
    return struct.pack('>HH', marker, len(body) + 2) + body


def encode(width, height, pixel, quality=85):
    """`pixel(x, y)` gives an (r, g, b) tuple of 0..255 values."""
    mcu_w, mcu_h = (width + 15) // 16, (height + 15) // 16
    qy, qc = _scaled(_LUMA_Q, quality), _scaled(_CHROMA_Q, quality)

    def sample(x, y):
        return pixel(min(x, width - 1), min(y, height - 1))

    def quantise(samples, table):
        f = _dct(samples)
        return [int(round(f[ZIGZAG[i]] / table[ZIGZAG[i]])) for i in range(64)]

    units = []  # per MCU: four luma blocks, then Cb, Cr
    for my in range(mcu_h):
        for mx in range(mcu_w):
            ys, cbs, crs = [0.0] * 256, [0.0] * 64, [0.0] * 64
            for dy in range(16):
                for dx in range(16):
                    r, g, b = sample(mx * 16 + dx, my * 16 + dy)
                    ys[dy * 16 + dx] = 0.299 * r + 0.587 * g + 0.114 * b - 128
                    k = (dy // 2) * 8 + dx // 2
                    cbs[k] += (-0.168736 * r - 0.331264 * g + 0.5 * b) / 4
                    crs[k] += (0.5 * r - 0.418688 * g - 0.081312 * b) / 4
            blocks = []
            for by in (0, 8):
                for bx in (0, 8):
                    blocks.append(quantise([ys[(by + y) * 16 + bx + x] for y in range(8) for x in range(8)], qy))
            blocks.append(quantise(cbs, qc))
            blocks.append(quantise(crs, qc))
            units.append(blocks)

    # Pass 1: symbols and their frequencies; table 0 for luma, 1 for chroma.
    streams, freq = [], [[{}, {}], [{}, {}]]
    previous = [0, 0, 0]
    for blocks in units:
        for index, block in enumerate(blocks):
            component = 0 if index < 4 else index - 3
            table = 0 if component == 0 else 1
            symbols = _symbols(block, previous[component])
            previous[component] = block[0]
            for n, (symbol, _) in enumerate(symbols):
                kind = freq[table][0 if n == 0 else 1]
                kind[symbol] = kind.get(symbol, 0) + 1
            streams.append((table, symbols))
    tables = [[_huffman(freq[t][k]) for k in (0, 1)] for t in (0, 1)]

    # Pass 2: the entropy-coded data.
    writer = _BitWriter()
    for table, symbols in streams:
        for n, (symbol, (size, value)) in enumerate(symbols):
            code, length = tables[table][0 if n == 0 else 1][2][symbol]
            writer.write(code, length)
            writer.write(value, size)
    writer.flush()

    out = bytearray(b'\xFF\xD8')
    out += _segment(0xFFE0, b'JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00')
    out += _segment(0xFFDB, bytes([0]) + bytes(qy[ZIGZAG[i]] for i in range(64))
                    + bytes([1]) + bytes(qc[ZIGZAG[i]] for i in range(64)))
    out += _segment(0xFFC0, struct.pack('>BHHB', 8, height, width, 3)
                    + bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    dht = bytearray()
    for t in (0, 1):
        for k in (0, 1):
            bits, values, _ = tables[t][k]
            dht += bytes([(k << 4) | t]) + bytes(bits) + bytes(values)
    out += _segment(0xFFC4, bytes(dht))
    out += _segment(0xFFDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += writer.out
    out += b'\xFF\xD9'
    return bytes(out)


def save(canvas, path, quality=85):
    """Writes a raster.Canvas (alpha over white) as JPEG."""
    def pixel(x, y):
        r, g, b, a = canvas.px[y * canvas.width + x]
        return tuple((c * a + (1 - a)) * 255 for c in (r, g, b))
    with open(path, 'wb') as f:
        f.write(encode(canvas.width, canvas.height, pixel, quality))
