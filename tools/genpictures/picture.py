"""The drawing kit of the demo's picture makers: an RGBA canvas on which
shapes are laid with smooth edges (each pixel covered by a shape is sampled
on a grid of 4 x 4 points), and the PNG writer, which writes to a temporary
name first and renames it into place.

Coordinates are pixels with (0, 0) at the top left corner of the picture,
y growing downwards, as the PNG's rows run. A colour is (r, g, b) or
(r, g, b, a) in 0..255, or a function of (x, y) that gives one.
"""
import math
import os
import struct
import zlib

_SAMPLES = [(i + 0.5) / 4.0 for i in range(4)]


def write_png(path, width, height, rows, channels):
    """Writes rows (bytes-like, `channels` bytes a pixel, top row first) as
    an 8-bit RGB (3) or RGBA (4) PNG."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = {3: 2, 4: 6}[channels]
    raw = bytearray()
    stride = width * channels
    for y in range(height):
        raw.append(0)
        raw.extend(rows[y * stride:(y + 1) * stride])
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(png)
        f.flush()
        os.fsync(f.fileno())
    os.replace(path + ".tmp", path)


def mix(a, b, t):
    """The colour t of the way from a to b (t clamped to 0..1)."""
    t = min(1.0, max(0.0, t))
    a, b = _rgba(a), _rgba(b)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


def _rgba(c):
    return (c[0], c[1], c[2], c[3] if len(c) > 3 else 255)


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        f = _rgba(fill)
        self.px = [float(f[i % 4]) for i in range(width * height * 4)]

    # ---- compositing -------------------------------------------------------

    def _over(self, x, y, colour, cover):
        r, g, b, a = _rgba(colour(x + 0.5, y + 0.5) if callable(colour) else colour)
        sa = a / 255.0 * cover
        if sa <= 0.0:
            return
        i = (y * self.width + x) * 4
        p = self.px
        da = p[i + 3] / 255.0
        oa = sa + da * (1.0 - sa)
        for k, s in enumerate((r, g, b)):
            p[i + k] = (s * sa + p[i + k] * da * (1.0 - sa)) / oa
        p[i + 3] = oa * 255.0

    def shape(self, inside, box, colour):
        """Lays colour over the pixels where inside(x, y) holds, within box
        (x0, y0, x1, y1); a pixel partly inside gets its share."""
        x0, y0, x1, y1 = box
        for y in range(max(0, int(math.floor(y0))), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(math.floor(x0))), min(self.width, int(math.ceil(x1)))):
                hits = 0
                for sy in _SAMPLES:
                    for sx in _SAMPLES:
                        if inside(x + sx, y + sy):
                            hits += 1
                if hits:
                    self._over(x, y, colour, hits / 16.0)

    # ---- shapes ----------------------------------------------------------

    def rect(self, x0, y0, x1, y1, colour):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), colour)

    def rounded_rect(self, x0, y0, x1, y1, radius, colour):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius

        self.shape(inside, (x0, y0, x1, y1), colour)

    def disc(self, cx, cy, r, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r), colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                   (cx - rx, cy - ry, cx + rx, cy + ry), colour)

    def ring(self, cx, cy, r_in, r_out, colour):
        def inside(x, y):
            d = (x - cx) ** 2 + (y - cy) ** 2
            return r_in * r_in <= d <= r_out * r_out

        self.shape(inside, (cx - r_out, cy - r_out, cx + r_out, cy + r_out), colour)

    def arc(self, cx, cy, r, width, start, end, colour):
        """A stroke of `width` along the circle between the angles start and
        end (radians, 0 to the right, growing clockwise on the picture)."""

        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) > width / 2.0:
                return False
            a = math.atan2(y - cy, x - cx)
            while a < start:
                a += 2.0 * math.pi
            return a <= end

        rr = r + width
        self.shape(inside, (cx - rr, cy - rr, cx + rr, cy + rr), colour)

    def polygon(self, points, colour):
        """A closed polygon (even-odd rule)."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        edges = list(zip(points, points[1:] + points[:1]))

        def inside(x, y):
            hit = False
            for (ax, ay), (bx, by) in edges:
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit

        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), colour)

    def line(self, ax, ay, bx, by, width, colour):
        """A stroke with round ends."""
        dx, dy = bx - ax, by - ay
        n2 = dx * dx + dy * dy or 1e-9
        h = width / 2.0

        def inside(x, y):
            t = min(1.0, max(0.0, ((x - ax) * dx + (y - ay) * dy) / n2))
            return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= h * h

        self.shape(inside, (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h), colour)

    def star(self, cx, cy, r_out, r_in, colour, points=5):
        pts = []
        for i in range(points * 2):
            r = r_out if i % 2 == 0 else r_in
            a = -math.pi / 2 + i * math.pi / points
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.polygon(pts, colour)

    def heart(self, cx, cy, size, colour):
        """A heart about size wide, centred on (cx, cy)."""

        def inside(x, y):
            u = (x - cx) / (size * 0.5) * 1.2
            v = -(y - cy) / (size * 0.5) * 1.2 + 0.25
            return (u * u + v * v - 1.0) ** 3 - u * u * v * v * v <= 0.0

        self.shape(inside, (cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2), colour)

    # ---- output ------------------------------------------------------------

    def save(self, path, alpha=True):
        channels = 4 if alpha else 3
        out = bytearray()
        for i in range(0, len(self.px), 4):
            px = self.px[i:i + channels]
            out.extend(min(255, max(0, int(round(v)))) for v in px)
        write_png(path, self.width, self.height, out, channels)
