#!/usr/bin/env python3
"""Draws the maker's logo for the About window: resources/pictures/logo.png, 320 x 240, 24-bit RGB.

A mountain of unit tiles joined like a unit tree, a quill beside it, and the names below.
Standard library only: shapes are polygons filled with 4 x 4 sub-samples, the lettering is a
5 x 7 pixel font drawn crisp.

    python3 resources/tools/make_logo.py [output.png]
"""
import math
import os
import struct
import sys
import zlib

W, H = 320, 240
SUB = 4  # sub-samples per pixel along each axis


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, rgb, a):
        if 0 <= x < self.w and 0 <= y < self.h and a > 0:
            r, g, b = self.px[y][x]
            a = min(a, 1.0)
            self.px[y][x] = (r + (rgb[0] - r) * a, g + (rgb[1] - g) * a, b + (rgb[2] - b) * a)

    def polygon(self, pts, rgb, alpha=1.0):
        """Fills a polygon (even-odd rule) with coverage from SUB x SUB samples a pixel."""
        ys = [p[1] for p in pts]
        y0, y1 = max(0, int(math.floor(min(ys)))), min(self.h - 1, int(math.ceil(max(ys))))
        edges = list(zip(pts, pts[1:] + pts[:1]))
        for y in range(y0, y1 + 1):
            cover = {}
            for sy in range(SUB):
                fy = y + (sy + 0.5) / SUB
                xs = []
                for (ax, ay), (bx, by) in edges:
                    if (ay <= fy < by) or (by <= fy < ay):
                        xs.append(ax + (fy - ay) * (bx - ax) / (by - ay))
                xs.sort()
                for i in range(0, len(xs) - 1, 2):
                    s0 = max(0, int(math.ceil(xs[i] * SUB - 0.5)))
                    s1 = min(self.w * SUB - 1, int(math.floor(xs[i + 1] * SUB - 0.5)))
                    for s in range(s0, s1 + 1):
                        cover[s // SUB] = cover.get(s // SUB, 0) + 1
            for x, n in cover.items():
                self.blend(x, y, rgb, alpha * n / (SUB * SUB))

    def rect(self, x0, y0, x1, y1, rgb, alpha=1.0):
        """Crisp rectangle over whole pixels, x1 and y1 excluded."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, rgb, alpha)

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b in row:
                raw += bytes((clamp(r), clamp(g), clamp(b)))

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data
                    + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
        return (b'\x89PNG\r\n\x1a\n'
                + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
                + chunk(b'IEND', b''))


def clamp(v):
    return max(0, min(255, int(round(v))))


def hexrgb(s):
    return (int(s[1:3], 16), int(s[3:5], 16), int(s[5:7], 16))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rounded_rect(x0, y0, x1, y1, r, steps=6):
    pts = []
    for cx, cy, start in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(start + 90 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def circle(cx, cy, r, steps=24):
    return [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def thick_line(ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay
    n = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / n * w / 2, dx / n * w / 2
    return [(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)]


FONT = {
    'Q': ['.###.', '#...#', '#...#', '#...#', '#.#.#', '#..#.', '.##.#'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'U': ['#...#', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'F': ['#####', '#....', '#....', '####.', '#....', '#....', '#....'],
    'a': ['.....', '.....', '.###.', '....#', '.####', '#...#', '.####'],
    'e': ['.....', '.....', '.###.', '#...#', '#####', '#....', '.###.'],
    'f': ['..##.', '.#..#', '.#...', '###..', '.#...', '.#...', '.#...'],
    'i': ['..#..', '.....', '.##..', '..#..', '..#..', '..#..', '.###.'],
    'l': ['.#...', '.#...', '.#...', '.#...', '.#...', '.#...', '..##.'],
    'm': ['.....', '.....', '##.#.', '#.#.#', '#.#.#', '#...#', '#...#'],
    'n': ['.....', '.....', '#.##.', '##..#', '#...#', '#...#', '#...#'],
    'o': ['.....', '.....', '.###.', '#...#', '#...#', '#...#', '.###.'],
    'r': ['.....', '.....', '#.##.', '##..#', '#....', '#....', '#....'],
    't': ['.#...', '.#...', '###..', '.#...', '.#...', '.#..#', '..##.'],
    'u': ['.....', '.....', '#...#', '#...#', '#...#', '#..##', '.##.#'],
    'w': ['.....', '.....', '#...#', '#...#', '#.#.#', '#.#.#', '.#.#.'],
    ' ': ['.....'] * 7,
}


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def text(cv, x, y, s, scale, rgb, shadow=None):
    if shadow:
        text(cv, x + scale // 2 + 1, y + scale // 2 + 1, s, scale, shadow)
    for i, ch in enumerate(s):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == '#':
                    px, py = x + (i * 6 + col) * scale, y + row * scale
                    cv.rect(px, py, px + scale, py + scale, rgb)


def background(cv):
    top, mid, low = hexrgb('#0B1530'), hexrgb('#1E5066'), hexrgb('#0A1428')
    for y in range(H):
        c = mix(top, mid, y / 150) if y < 150 else mix(mid, low, (y - 150) / (H - 150))
        for x in range(W):
            cv.px[y][x] = c
    # a few stars in the dark top
    for sx, sy, r in ((24, 18, 1.0), (62, 36, 0.7), (196, 22, 0.8), (250, 52, 0.6), (290, 90, 0.7), (12, 70, 0.6)):
        cv.polygon(circle(sx, sy, r, 8), (230, 240, 255), 0.8)
    # the mountain the tiles stand on, with its snow
    cv.polygon([(-10, 168), (58, 96), (84, 112), (126, 44), (178, 100), (200, 88), (262, 168)],
               hexrgb('#2C6A80'), 0.55)
    cv.polygon([(110, 63), (126, 44), (142, 63), (134, 58), (126, 66), (118, 58)], (235, 245, 250), 0.5)
    cv.rect(0, 168, W, 170, hexrgb('#6FB6C8'), 0.45)


def tile(cv, x, y, w, h, fill, letter, framed=False):
    cv.polygon(rounded_rect(x + 3, y + 3, x + w + 3, y + h + 3, 3), (0, 0, 0), 0.55)
    cv.polygon(rounded_rect(x, y, x + w, y + h, 3), (0, 0, 0))
    cv.polygon(rounded_rect(x + 1.5, y + 1.5, x + w - 1.5, y + h - 1.5, 2), fill)
    if framed:
        cv.polygon(rounded_rect(x + 3, y + 3, x + w - 3, y + h - 3, 1), (0, 0, 0))
        cv.polygon(rounded_rect(x + 4.5, y + 4.5, x + w - 4.5, y + h - 4.5, 1), fill)
    text(cv, x + (w - 9) // 2, y + (h - 14) // 2, letter, 2, (0, 0, 0))


def project_tile(cv, x, y, w, h):
    cv.polygon(rounded_rect(x + 3, y + 3, x + w + 3, y + h + 3, 3), (0, 0, 0), 0.55)
    cv.polygon(rounded_rect(x, y, x + w, y + h, 3), (0, 0, 0))
    cv.polygon(rounded_rect(x + 1.5, y + 1.5, x + w - 1.5, y + h - 1.5, 2), (255, 255, 255))
    for i in range(8):
        cv.rect(x + 2, y + 2 + i, x + w - 2, y + 3 + i, mix(hexrgb('#3068E8'), hexrgb('#0000A0'), i / 7))
    cv.rect(x + w - 8, y + 4, x + w - 4, y + 8, (255, 255, 255))
    # the building with columns inside the window
    gold, dark = hexrgb('#FFD83A'), hexrgb('#8A5A00')
    cx, base = x + w / 2, y + h - 4
    cv.polygon([(cx - 15, base - 14), (cx, base - 21), (cx + 15, base - 14)], dark)
    cv.polygon([(cx - 11, base - 15), (cx, base - 19.5), (cx + 11, base - 15)], gold)
    cv.rect(int(cx - 15), base - 14, int(cx + 15), base - 12, dark)
    for i in range(5):
        cx0 = int(cx - 13 + i * 6)
        cv.rect(cx0, base - 12, cx0 + 3, base - 3, gold)
        cv.rect(cx0 + 3, base - 12, cx0 + 4, base - 3, dark)
    cv.rect(int(cx - 15), base - 3, int(cx + 15), base, dark)
    cv.rect(int(cx - 14), base - 3, int(cx + 14), base - 1, gold)


def connectors(cv, parent, children, rgb):
    px, py = parent
    mid = (py + children[0][1]) / 2
    cv.polygon(thick_line(px, py, px, mid, 2), rgb, 0.9)
    xs = [px] + [c[0] for c in children]
    cv.polygon(thick_line(min(xs) - 1, mid, max(xs) + 1, mid, 2), rgb, 0.9)
    for cx, cy in children:
        cv.polygon(thick_line(cx, mid, cx, cy, 2), rgb, 0.9)


def quill(cv):
    """A feather on a curved spine from the nib (t = 0) to the tip (t = 1)."""
    p0, p1, p2 = (226.0, 162.0), (262.0, 96.0), (306.0, 12.0)

    def at(t):
        u = 1 - t
        return (u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1])

    def normal(t):
        u = 1 - t
        dx = 2 * u * (p1[0] - p0[0]) + 2 * t * (p2[0] - p1[0])
        dy = 2 * u * (p1[1] - p0[1]) + 2 * t * (p2[1] - p1[1])
        n = math.hypot(dx, dy)
        return (-dy / n, dx / n)

    def vane(t, width):
        s = (t - 0.22) / 0.78
        return 0.0 if s <= 0 else width * math.sin(math.pi * min(s, 1.0) * 0.92 + 0.08) ** 0.75 * (1 - 0.35 * s)

    steps = 60
    ts = [0.22 + 0.78 * i / steps for i in range(steps + 1)]
    left = [(at(t)[0] + normal(t)[0] * vane(t, 22), at(t)[1] + normal(t)[1] * vane(t, 22)) for t in ts]
    right = [(at(t)[0] - normal(t)[0] * vane(t, 13), at(t)[1] - normal(t)[1] * vane(t, 13)) for t in ts]
    shade, cream, light = hexrgb('#BFB48F'), hexrgb('#F2E9CC'), hexrgb('#FFFDF4')
    cv.polygon([(x + 3, y + 3) for x, y in left + right[::-1]], (0, 0, 0), 0.35)
    cv.polygon(left + right[::-1], shade)
    inner_l = [(at(t)[0] + normal(t)[0] * vane(t, 20), at(t)[1] + normal(t)[1] * vane(t, 20)) for t in ts]
    inner_r = [(at(t)[0] - normal(t)[0] * vane(t, 11.5), at(t)[1] - normal(t)[1] * vane(t, 11.5)) for t in ts]
    cv.polygon(inner_l + inner_r[::-1], cream)
    soft = [(at(t)[0] + normal(t)[0] * vane(t, 9), at(t)[1] + normal(t)[1] * vane(t, 9)) for t in ts]
    cv.polygon(soft + [at(t) for t in ts[::-1]], light, 0.8)
    # splits in the vane, slanting along the barbs toward the nib
    for t, side in ((0.45, 1), (0.6, 1), (0.76, 1), (0.52, -1), (0.7, -1)):
        width = 22 if side > 0 else 13
        (x, y), (nx, ny) = at(t), normal(t)
        ex, ey = x + side * nx * vane(t, width), y + side * ny * vane(t, width)
        u = t - 0.06
        (ux, uy), (mx, my) = at(u), normal(u)
        ix, iy = ux + side * mx * vane(u, width) * 0.45, uy + side * my * vane(u, width) * 0.45
        cv.polygon(thick_line(ex, ey, ix, iy, 1.3), hexrgb('#1E5066'), 0.7)
    # the shaft and the nib
    spine = [at(0.08 + 0.9 * i / 40) for i in range(41)]
    for a, b in zip(spine, spine[1:]):
        cv.polygon(thick_line(a[0], a[1], b[0], b[1], 2.2), hexrgb('#7A5530'))
    (nx0, ny0), (nx1, ny1) = at(0.0), at(0.11)
    n = normal(0.1)
    cv.polygon([(nx0, ny0), (nx1 + n[0] * 3, ny1 + n[1] * 3), (nx1 - n[0] * 3, ny1 - n[1] * 3)], hexrgb('#2A2A32'))
    cv.polygon(thick_line(nx0, ny0, (nx0 + nx1) / 2, (ny0 + ny1) / 2, 0.8), hexrgb('#9AA0B0'), 0.8)
    # ink where the nib has touched the ground
    cv.polygon([(x, y * 0.45 + 165 * 0.55) for x, y in circle(223, 166, 7, 20)], hexrgb('#06102A'), 0.9)


def main(out):
    cv = Canvas(W, H)
    background(cv)
    link = hexrgb('#D8ECF2')
    root = (102, 14, 48, 34)
    level1 = [(62, 66, 30, 26, '#FFFF00', 'U', False), (150, 66, 30, 26, '#FFFFFF', 'F', True)]
    level2 = [(22, 118, 30, 26, '#00FF00', 'U', False), (106, 118, 30, 26, '#00FFFF', 'U', False),
              (190, 118, 30, 26, '#FFFF00', 'U', False)]
    connectors(cv, (root[0] + root[2] / 2, root[1] + root[3]), [(x + w / 2, y) for x, y, w, *_ in level1], link)
    for parent, kids in ((level1[0], level2[:2]), (level1[1], level2[2:])):
        connectors(cv, (parent[0] + parent[2] / 2, parent[1] + parent[3]), [(x + w / 2, y) for x, y, w, *_ in kids], link)
    project_tile(cv, *root)
    for x, y, w, h, fill, letter, framed in level1 + level2:
        tile(cv, x, y, w, h, hexrgb(fill), letter, framed)
    quill(cv)
    name, maker = 'Quillmont', 'Veltrane Software'
    text(cv, (W - text_width(name, 4)) // 2, 180, name, 4, hexrgb('#FFD860'), shadow=(0, 0, 0))
    text(cv, (W - text_width(maker, 2)) // 2, 219, maker, 2, hexrgb('#CDEFFF'), shadow=(0, 0, 0))
    with open(out, 'wb') as f:
        f.write(cv.png())


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'pictures', 'logo.png'))
