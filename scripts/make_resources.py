#!/usr/bin/env python3
"""Draws the program's own pictures into resources/: tool-bar and model icons,
the tree bitmaps, the empty thumbnail, the program icon and the splash.

Every picture is built from shapes given as signed distance functions (negative
inside, in pixels), so edges are anti-aliased from the distance at each pixel
centre and outlines are simply the outer pixel of a shape. Icons are 16 x 16 on
a transparent background, drawn in one palette: a dark slate outline around
flat fills. Only the Python standard library is used (PNG via zlib and struct).

    python3 scripts/make_resources.py [output folder]   (default: resources/)
"""
import math
import os
import struct
import sys
import zlib

# --- palette (RGB) ---
OUTLINE = (38, 50, 66)
BLUE = (66, 133, 214)
BLUE_LIGHT = (160, 200, 240)
BLUE_DARK = (40, 90, 160)
YELLOW = (250, 200, 50)
YELLOW_DARK = (205, 145, 20)
GREEN = (70, 170, 75)
RED = (215, 65, 55)
GREY = (140, 150, 162)
GREY_LIGHT = (215, 221, 228)
WHITE = (252, 252, 252)
ORANGE = (236, 130, 45)
BONE = (240, 228, 196)
SKY = (150, 200, 245)
CLAY = (196, 132, 84)


# --- signed distance shapes ---

def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


class Shape:
    def sdf(self, x, y):
        raise NotImplementedError

    def bbox(self):
        raise NotImplementedError

    def __or__(self, other):
        return Union(self, other)

    def __and__(self, other):
        return Intersect(self, other)

    def __sub__(self, other):
        return Subtract(self, other)

    def grow(self, d):
        return Grow(self, d)


class Union(Shape):
    def __init__(self, *parts):
        self.parts = parts

    def sdf(self, x, y):
        return min(p.sdf(x, y) for p in self.parts)

    def bbox(self):
        boxes = [p.bbox() for p in self.parts]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))


class Intersect(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def sdf(self, x, y):
        return max(self.a.sdf(x, y), self.b.sdf(x, y))

    def bbox(self):
        a, b = self.a.bbox(), self.b.bbox()
        return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


class Subtract(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def sdf(self, x, y):
        return max(self.a.sdf(x, y), -self.b.sdf(x, y))

    def bbox(self):
        return self.a.bbox()


class Grow(Shape):
    def __init__(self, shape, d):
        self.shape, self.d = shape, d

    def sdf(self, x, y):
        return self.shape.sdf(x, y) - self.d

    def bbox(self):
        b = self.shape.bbox()
        d = max(self.d, 0)
        return (b[0] - d, b[1] - d, b[2] + d, b[3] + d)


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def sdf(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r

    def bbox(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry

    def sdf(self, x, y):
        # Distance scaled by the smaller radius: exact enough for anti-aliasing.
        nx, ny = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        k = math.hypot(nx, ny)
        if k == 0:
            return -min(self.rx, self.ry)
        grad = math.hypot(nx / self.rx, ny / self.ry)
        return (k - 1) * k / grad if grad else 0

    def bbox(self):
        return (self.cx - self.rx, self.cy - self.ry, self.cx + self.rx, self.cy + self.ry)


class Capsule(Shape):
    """A line from a to b, `width` thick, with round ends."""

    def __init__(self, ax, ay, bx, by, width):
        self.a, self.b, self.w = (ax, ay), (bx, by), width

    def sdf(self, x, y):
        return seg_dist(x, y, *self.a, *self.b) - self.w / 2

    def bbox(self):
        h = self.w / 2
        return (min(self.a[0], self.b[0]) - h, min(self.a[1], self.b[1]) - h,
                max(self.a[0], self.b[0]) + h, max(self.a[1], self.b[1]) + h)


def polyline(points, width, closed=False):
    pts = list(points) + ([points[0]] if closed else [])
    return Union(*[Capsule(*pts[i], *pts[i + 1], width) for i in range(len(pts) - 1)])


class Polygon(Shape):
    def __init__(self, points):
        self.p = points

    def sdf(self, x, y):
        inside = False
        d = 1e9
        n = len(self.p)
        for i in range(n):
            ax, ay = self.p[i]
            bx, by = self.p[(i + 1) % n]
            d = min(d, seg_dist(x, y, ax, ay, bx, by))
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -d if inside else d

    def bbox(self):
        xs = [p[0] for p in self.p]
        ys = [p[1] for p in self.p]
        return (min(xs), min(ys), max(xs), max(ys))


class Rect(Shape):
    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, radius

    def sdf(self, x, y):
        cx, cy = (self.x0 + self.x1) / 2, (self.y0 + self.y1) / 2
        hx, hy = (self.x1 - self.x0) / 2 - self.r, (self.y1 - self.y0) / 2 - self.r
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - self.r

    def bbox(self):
        return (self.x0, self.y0, self.x1, self.y1)


class Arc(Shape):
    """The part of a circle from angle a0 to a1 (degrees, counter-clockwise on
    screen, 0 pointing right), `width` thick, with round ends."""

    def __init__(self, cx, cy, r, a0, a1, width):
        self.cx, self.cy, self.r, self.w = cx, cy, r, width
        self.a0, self.a1 = math.radians(a0), math.radians(a1)

    def point(self, a):
        return (self.cx + self.r * math.cos(a), self.cy - self.r * math.sin(a))

    def sdf(self, x, y):
        a = math.atan2(-(y - self.cy), x - self.cx)
        span = (self.a1 - self.a0) % (2 * math.pi) or 2 * math.pi
        if (a - self.a0) % (2 * math.pi) <= span:
            d = abs(math.hypot(x - self.cx, y - self.cy) - self.r)
        else:
            d = min(math.hypot(x - p[0], y - p[1]) for p in (self.point(self.a0), self.point(self.a1)))
        return d - self.w / 2

    def bbox(self):
        e = self.r + self.w
        return (self.cx - e, self.cy - e, self.cx + e, self.cy + e)


def arrow_head(tip_x, tip_y, angle, length, width):
    """A filled triangle pointing at `angle` degrees (0 right, 90 up) with its tip
    at the point."""
    a = math.radians(angle)
    dx, dy = math.cos(a), -math.sin(a)
    bx, by = tip_x - dx * length, tip_y - dy * length
    nx, ny = -dy * width / 2, dx * width / 2
    return Polygon([(tip_x, tip_y), (bx + nx, by + ny), (bx - nx, by - ny)])


def arrow(x0, y0, x1, y1, width=1.6, head=4.5):
    angle = math.degrees(math.atan2(-(y1 - y0), x1 - x0))
    a = math.radians(angle)
    shaft_end = (x1 - math.cos(a) * head * 0.6, y1 + math.sin(a) * head * 0.6)
    return Capsule(x0, y0, *shaft_end, width) | arrow_head(x1, y1, angle, head, head * 1.05)


def arc_arrow(cx, cy, r, a0, a1, width=1.8, head=5.0):
    """An arc from angle a0 to a1 (degrees; counter-clockwise when a1 > a0) with the
    arrow head at a1, pointing along the arc."""
    ccw = a1 > a0
    arc = Arc(cx, cy, r, a0, a1, width) if ccw else Arc(cx, cy, r, a1, a0, width)
    direction = a1 + (90 if ccw else -90)
    end = (cx + r * math.cos(math.radians(a1)), cy - r * math.sin(math.radians(a1)))
    d = math.radians(direction)
    tip = (end[0] + math.cos(d) * head * 0.55, end[1] - math.sin(d) * head * 0.55)
    return arc | arrow_head(tip[0], tip[1], direction, head, head * 1.1)


# --- canvas ---

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied

    def paint(self, shape, color, alpha=1.0, shade=None):
        """Source-over of `shape` in `color`; `shade(x, y)` may give the colour per pixel."""
        x0, y0, x1, y1 = shape.bbox()
        for j in range(max(0, int(math.floor(y0)) - 1), min(self.h, int(math.ceil(y1)) + 1)):
            for i in range(max(0, int(math.floor(x0)) - 1), min(self.w, int(math.ceil(x1)) + 1)):
                cov = 0.5 - shape.sdf(i + 0.5, j + 0.5)
                if cov <= 0:
                    continue
                a = min(cov, 1.0) * alpha
                c = shade(i + 0.5, j + 0.5) if shade else color
                p = self.px[j * self.w + i]
                for k in range(3):
                    p[k] = c[k] / 255.0 * a + p[k] * (1 - a)
                p[3] = a + p[3] * (1 - a)

    def solid(self, shape, fill, outline=OUTLINE, line=1.0, shade=None):
        """A filled shape with an outline along the inside of its edge."""
        self.paint(shape, outline)
        self.paint(shape.grow(-line), fill, shade=shade)

    def rgba_bytes(self):
        out = bytearray()
        for p in self.px:
            a = p[3]
            if a <= 0:
                out += b"\0\0\0\0"
                continue
            out += bytes(max(0, min(255, round(p[k] / a * 255))) for k in range(3))
            out.append(max(0, min(255, round(a * 255))))
        return bytes(out)


# --- file writers ---

def png_bytes(canvas):
    raw = bytearray()
    data = canvas.rgba_bytes()
    stride = canvas.w * 4
    for row in range(canvas.h):
        raw.append(0)
        raw += data[row * stride:(row + 1) * stride]

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico_bytes(canvas):
    """One 32-bit image in the DIB form every ICO reader knows."""
    w, h = canvas.w, canvas.h
    data = canvas.rgba_bytes()
    pixels = bytearray()
    for row in range(h - 1, -1, -1):  # bottom-up
        for col in range(w):
            r, g, b, a = data[(row * w + col) * 4:(row * w + col) * 4 + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in range(h - 1, -1, -1):
        bits = bytearray(mask_stride)
        for col in range(w):
            if data[(row * w + col) * 4 + 3] == 0:
                bits[col // 8] |= 0x80 >> (col % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + bytes(pixels) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


# --- layers: pictograms are lists of (kind, shape, colour) drawn in order ---
#   "solid": filled with an outline inside its edge; "stroke": a line shape with an
#   outline around it; "paint": the colour alone; "shade": paint with a function.

class Moved(Shape):
    def __init__(self, shape, ox, oy, s):
        self.shape, self.ox, self.oy, self.s = shape, ox, oy, s

    def sdf(self, x, y):
        return self.shape.sdf((x - self.ox) / self.s, (y - self.oy) / self.s) * self.s

    def bbox(self):
        b = self.shape.bbox()
        return (b[0] * self.s + self.ox, b[1] * self.s + self.oy, b[2] * self.s + self.ox, b[3] * self.s + self.oy)


def draw(c, layers, ox=0.0, oy=0.0, s=1.0):
    for layer in layers:
        kind, shape, color = layer[0], layer[1], layer[2]
        shape = Moved(shape, ox, oy, s) if (ox, oy, s) != (0.0, 0.0, 1.0) else shape
        if kind == "solid":
            c.solid(shape, color)
        elif kind == "stroke":
            c.paint(shape.grow(1.0), OUTLINE)
            c.paint(shape, color)
        elif kind == "paint":
            c.paint(shape, color, layer[3] if len(layer) > 3 else 1.0)
        elif kind == "shade":
            c.paint(shape, (0, 0, 0), shade=lambda x, y, f=color: f((x - ox) / s, (y - oy) / s))


def cube(cx, cy, r, top, left, right):
    k = r * 0.866
    t, ul, ur = (cx, cy - r), (cx - k, cy - r / 2), (cx + k, cy - r / 2)
    m, ll, lr, b = (cx, cy), (cx - k, cy + r / 2), (cx + k, cy + r / 2), (cx, cy + r)
    return [
        ("solid", Polygon([t, ur, lr, b, ll, ul]), left),
        ("paint", Polygon([t, ur, m, ul]).grow(-0.9), top),
        ("paint", Polygon([m, ur, lr, b]).grow(-0.9), right),
        ("paint", polyline([ul, m, ur], 0.9) | Capsule(*m, *b, 0.9), OUTLINE),
    ]


def blue_cube(cx=8, cy=8, r=6.8):
    return cube(cx, cy, r, BLUE_LIGHT, BLUE, BLUE_DARK)


def grey_cube(cx=8, cy=8, r=6.8):
    return cube(cx, cy, r, WHITE, GREY_LIGHT, GREY)


def plus_badge():
    p = Capsule(9.5, 12, 15, 12, 2.2) | Capsule(12.25, 9.25, 12.25, 14.75, 2.2)
    return [("stroke", p, GREEN)]


def checker(x0, y0, x1, y1, n, a=WHITE, b=BLUE):
    layers = [("solid", Rect(x0, y0, x1, y1), a)]
    cw, ch = (x1 - x0 - 2) / n, (y1 - y0 - 2) / n
    for j in range(n):
        for i in range(n):
            if (i + j) % 2:
                layers.append(("paint", Rect(x0 + 1 + i * cw, y0 + 1 + j * ch, x0 + 1 + (i + 1) * cw,
                                             y0 + 1 + (j + 1) * ch), b))
    return layers


def picture(x0, y0, x1, y1):
    """A framed landscape: sky, a sun and a hill."""
    w, h = x1 - x0, y1 - y0
    frame = Rect(x0, y0, x1, y1)
    inner = frame.grow(-1)
    return [
        ("solid", frame, SKY),
        ("paint", inner & Polygon([(x0, y1), (x0 + w * 0.38, y0 + h * 0.45), (x0 + w * 0.62, y0 + h * 0.7),
                                   (x0 + w * 0.78, y0 + h * 0.55), (x1, y0 + h * 0.8), (x1, y1)]), GREEN),
        ("paint", Circle(x0 + w * 0.7, y0 + h * 0.3, max(1.2, w * 0.11)), YELLOW),
    ]


def ball(cx=8, cy=8, r=6.5, base=ORANGE):
    def shade(x, y):
        # Lit from the upper left: brighter toward the light, darker at the rim.
        lx, ly = cx - r * 0.35, cy - r * 0.4
        d = min(1.0, math.hypot(x - lx, y - ly) / (r * 1.4))
        k = 1.25 - 0.75 * d
        return tuple(max(0, min(255, v * k)) for v in base)
    return [("solid", Circle(cx, cy, r), base), ("shade", Circle(cx, cy, r - 1), shade),
            ("paint", Circle(cx - r * 0.35, cy - r * 0.38, r * 0.2), WHITE, 0.85)]


def bone(x0, y0, x1, y1, w=2.6, knob=1.9):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * knob * 0.8, dx / length * knob * 0.8
    shape = Capsule(x0, y0, x1, y1, w)
    for (px, py) in ((x0, y0), (x1, y1)):
        shape = shape | Circle(px + nx, py + ny, knob) | Circle(px - nx, py - ny, knob)
    return [("solid", shape, BONE)]


def folder(open_=False):
    back = Polygon([(1, 3), (6, 3), (7.5, 4.5), (14, 4.5), (14, 13.5), (1, 13.5)])
    layers = [("solid", back, YELLOW_DARK)]
    if open_:
        layers.append(("solid", Polygon([(3.5, 7), (15.5, 7), (13, 13.5), (1, 13.5)]), YELLOW))
    else:
        layers.append(("solid", Rect(1, 6, 14, 13.5), YELLOW))
    return layers


def floppy():
    body = Polygon([(1.5, 1.5), (12.5, 1.5), (14.5, 3.5), (14.5, 14.5), (1.5, 14.5)])
    return [("solid", body, BLUE), ("solid", Rect(4, 1.5, 11, 6), GREY_LIGHT),
            ("paint", Rect(8.5, 2.5, 10, 5), BLUE_DARK), ("solid", Rect(3.5, 8.5, 12.5, 14.5), WHITE),
            ("paint", Capsule(5, 10.5, 11, 10.5, 0.8) | Capsule(5, 12.5, 11, 12.5, 0.8), GREY)]


def page():
    return [("solid", Polygon([(3, 1), (10, 1), (13.5, 4.5), (13.5, 15), (3, 15)]), WHITE),
            ("solid", Polygon([(9.5, 1), (13.5, 5), (9.5, 5)]), GREY_LIGHT)]


def curved_arrow(clockwise):
    if clockwise:
        return [("stroke", arc_arrow(7.5, 10.5, 5.2, 170, 25), BLUE)]
    return [("stroke", arc_arrow(8.5, 10.5, 5.2, 10, 155), BLUE)]


def circular_arrows():
    return [("stroke", arc_arrow(8, 8, 5.2, 20, 160, 1.8, 4.4) | arc_arrow(8, 8, 5.2, 200, 340, 1.8, 4.4), GREEN)]


def eye():
    lid = Polygon([(1 + 14 * i / 12, 8 - 4.8 * math.sin(math.pi * i / 12)) for i in range(13)] +
                  [(15 - 14 * i / 12, 8 + 4.8 * math.sin(math.pi * i / 12)) for i in range(1, 12)])
    return [("solid", lid, WHITE), ("solid", Circle(8, 8, 3), BLUE), ("paint", Circle(8, 8, 1.2), OUTLINE)]


def window_panes(rows, cols):
    layers = [("solid", Rect(1, 2, 15, 14), WHITE), ("paint", Rect(1, 2, 15, 4.5), BLUE)]
    lines = []
    if rows == 2:
        lines.append(Capsule(1.5, 9.25, 14.5, 9.25, 1.0))
    if cols == 2:
        lines.append(Capsule(8, 4.5, 8, 13.5, 1.0))
    if lines:
        layers.append(("paint", Union(*lines), OUTLINE))
    return layers


def gear():
    teeth = []
    for k in range(8):
        a = math.radians(k * 45)
        teeth.append(Capsule(8 + 4.5 * math.cos(a), 8 + 4.5 * math.sin(a), 8 + 6.3 * math.cos(a),
                             8 + 6.3 * math.sin(a), 2.6))
    return [("solid", Union(Circle(8, 8, 5.2), *teeth) - Circle(8, 8, 2.0), GREY)]


def axes():
    return [("stroke", arrow(3, 13, 14, 13, 1.4, 4), RED), ("stroke", arrow(3, 13, 3, 2, 1.4, 4), GREEN),
            ("stroke", arrow(3, 13, 10, 6, 1.4, 4), BLUE)]


def closed_eye():
    lid = polyline([(1.5 + 13 * i / 12, 7 + 3.6 * math.sin(math.pi * i / 12)) for i in range(13)], 1.4)
    lashes = Union(*[Capsule(x, 7 + 3.6 * math.sin(math.pi * (x - 1.5) / 13) + 0.6, x + dx, 13.5, 1.1)
                     for x, dx in ((4.5, -1), (8, 0), (11.5, 1))])
    return [("paint", lid | lashes, GREY)]


def light_rays(cx, cy, r0, r1, count, start=0.0):
    return Union(*[Capsule(cx + r0 * math.cos(math.radians(start + k * 360 / count)),
                           cy - r0 * math.sin(math.radians(start + k * 360 / count)),
                           cx + r1 * math.cos(math.radians(start + k * 360 / count)),
                           cy - r1 * math.sin(math.radians(start + k * 360 / count)), 1.3)
                   for k in range(count)])


def down_rays(xs, y0, y1):
    return Union(*[Capsule(x, y0, x, y1, 1.2) for x in xs])


def sphere_lines():
    return ("paint", (Ellipse(8, 8, 6.4, 2.2).grow(0.45) - Ellipse(8, 8, 6.4, 2.2).grow(-0.45)) |
            (Ellipse(8, 8, 2.4, 6.4).grow(0.45) - Ellipse(8, 8, 2.4, 6.4).grow(-0.45)), GREY)


def cylinder(cx=8, top=3.5, bottom=12.5, rx=5.5, ry=2.2, fill=GREY_LIGHT, cap=WHITE):
    body = Rect(cx - rx, top, cx + rx, bottom) | Ellipse(cx, bottom, rx, ry)
    return [("solid", body | Ellipse(cx, top, rx, ry), fill), ("solid", Ellipse(cx, top, rx, ry), cap)]


def skin_stroke_shade(x, y):
    t = max(0.0, min(1.0, (x - 1) / 10))
    return (round(RED[0] * (1 - t) + BLUE[0] * t), round(RED[1] * (1 - t) + BLUE[1] * t),
            round(RED[2] * (1 - t) + BLUE[2] * t))


def icons():
    """name -> layers of every 16 x 16 icon."""
    mesh_edges = [(8, 1.5), (14.5, 5), (14.5, 11), (8, 14.5), (1.5, 11), (1.5, 5)]
    square = [(3, 3), (13, 3), (13, 13), (3, 13)]
    joint_ball = lambda x, y: ("solid", Circle(x, y, 2.6), BONE)
    table = {
        # --- models ---
        "root_model": [("solid", Circle(8, 8, 6.8), SKY),
                       ("paint", (Ellipse(8, 8, 6, 2.4).grow(0.45) - Ellipse(8, 8, 6, 2.4).grow(-0.45)) |
                        (Ellipse(8, 8, 2.6, 6).grow(0.45) - Ellipse(8, 8, 2.6, 6).grow(-0.45)) |
                        Capsule(8, 1.6, 8, 14.4, 0.9), BLUE_DARK)],
        "group_model": folder(),
        "polygon_mesh": [("solid", Polygon(mesh_edges), BLUE),
                         ("paint", Polygon([(8, 1.5), (14.5, 5), (8, 8.5), (1.5, 5)]).grow(-0.9), BLUE_LIGHT),
                         ("paint", Polygon([(8, 8.5), (14.5, 5), (14.5, 11), (8, 14.5)]).grow(-0.9), BLUE_DARK),
                         ("paint", polyline([(1.5, 5), (8, 8.5), (14.5, 5)], 0.9) | Capsule(8, 8.5, 8, 14.5, 0.9) |
                          Capsule(1.5, 5, 8, 14.5, 0.8) | Capsule(8, 8.5, 14.5, 11, 0.8) |
                          Capsule(4.75, 3.25, 11.25, 6.75, 0.8), OUTLINE)],
        "camera": [("solid", Rect(1, 5, 11, 13, 1), GREY), ("solid", Polygon([(11, 8), (15, 5.5), (15, 12.5), (11, 10)]),
                                                            GREY),
                   ("solid", Circle(4, 3.6, 2), GREY_LIGHT), ("solid", Circle(8.3, 3.2, 2.4), GREY_LIGHT),
                   ("solid", Circle(6, 9, 2.5), BLUE_LIGHT)],
        "directional_light": [("solid", Circle(4.5, 4.5, 3.5), YELLOW),
                              ("stroke", arrow(6, 9, 11.5, 14.5, 1.4, 4) | arrow(9, 6, 14.5, 11.5, 1.4, 4), YELLOW)],
        "point_light": [("paint", light_rays(8, 8, 5.2, 7.2, 8, 22.5), YELLOW_DARK),
                        ("solid", Circle(8, 8, 4.2), YELLOW)],
        "line_light": [("solid", Capsule(2, 5, 14, 5, 4.4), YELLOW),
                       ("paint", down_rays((3.5, 8, 12.5), 9.5, 14.5), YELLOW_DARK)],
        "plane_light": [("solid", Polygon([(4, 2), (15, 2), (12, 8), (1, 8)]), YELLOW),
                        ("paint", down_rays((3.5, 7, 10.5), 10, 15), YELLOW_DARK)],
        "ambient_light": [("paint", Circle(8, 8, 7.5), YELLOW, 0.25), ("paint", Circle(8, 8, 5.8), YELLOW, 0.4),
                          ("solid", Circle(8, 8, 3.8), YELLOW)],
        "skeleton": bone(4, 12, 12, 4),
        "template_plane": picture(1, 2.5, 15, 13.5),
        "joint": [("paint", Capsule(4.5, 11.5, 11.5, 4.5, 2.4), OUTLINE), joint_ball(4.5, 11.5), joint_ball(11.5, 4.5)],
        # --- model tree ---
        "toggle_opened": [("solid", Polygon([(3, 5), (13, 5), (8, 12)]), GREY)],
        "toggle_closed": [("solid", Polygon([(5, 3), (12, 8), (5, 13)]), GREY)],
        "model_shown": eye(),
        "model_hidden": closed_eye(),
        # --- view options ---
        "handle": axes(),
        "smooth": [("paint", polyline([(1.5, 13), (4, 6), (8, 3), (12, 6), (14.5, 13)], 1.0), GREY),
                   ("stroke", polyline([(1.5 + 13 * i / 16, 13 - 9.5 * math.sin(math.pi * i / 16)) for i in range(17)],
                                       1.4), BLUE)],
        "grid": [("paint", Union(*[Capsule(x, 2, x, 14, 1.0) for x in (2.5, 6.25, 10, 13.75)] +
                                 [Capsule(2, y, 14, y, 1.0) for y in (2.5, 6.25, 10, 13.75)]), GREY)],
        "hide": [("paint", polyline([(5, 1.5), (14.5, 1.5), (14.5, 11)], 1.0), GREY),
                 ("paint", Union(*[Capsule(5, y, 5, y + 1.2, 1.0) for y in (1.5, 4, 6.5)]), GREY),
                 ("solid", Rect(1.5, 5, 11, 14.5), BLUE_LIGHT)],
        "texture": checker(1.5, 1.5, 14.5, 14.5, 4),
        "snap": [("paint", Union(*[Circle(x, y, 0.9) for x in (3, 8, 13) for y in (3, 8, 13)]), GREY),
                 ("stroke", Capsule(8, 3.5, 8, 12.5, 1.2) | Capsule(3.5, 8, 12.5, 8, 1.2), RED)],
        "point_selectable": [("paint", polyline(square, 0.9, True), GREY),
                             ("solid", Union(*[Rect(x - 2, y - 2, x + 2, y + 2) for x, y in square]), RED)],
        "line_selectable": [("paint", polyline(square, 0.9, True), GREY),
                            ("stroke", Capsule(3, 3, 3, 13, 1.8) | Capsule(3, 13, 13, 13, 1.8), RED)],
        "plane_selectable": [("solid", Polygon(square).grow(1), (240, 160, 150)),
                             ("paint", Polygon(square).grow(-0.6), RED, 0.55)],
        # --- model editors ---
        "default_editor": [("solid", Polygon([(4, 1), (13, 10), (8.6, 10.2), (11.2, 15), (9, 16), (6.6, 11.3),
                                               (4, 14)]), WHITE)],
        "primitive": grey_cube(6.5, 9, 6) + [("solid", Circle(11.5, 5, 4), BLUE_LIGHT)],
        "translation_editor": [("stroke", arrow(8, 8, 8, 1, 1.6, 4.5) | arrow(8, 8, 8, 15, 1.6, 4.5) |
                                arrow(8, 8, 1, 8, 1.6, 4.5) | arrow(8, 8, 15, 8, 1.6, 4.5), BLUE)],
        "rotation_editor": [("stroke", arc_arrow(8, 8, 5.4, 110, 400, 1.8, 5.0), BLUE)],
        "scale_editor": [("paint", polyline([(1.5, 1.5), (14.5, 1.5), (14.5, 14.5), (1.5, 14.5)], 1.0, True), GREY),
                         ("solid", Rect(1.5, 9, 8, 14.5), BLUE_LIGHT), ("stroke", arrow(6, 11, 12.5, 4.5, 1.5, 4.5), BLUE)],
        "magnet_editor": [("solid", (Capsule(4.5, 3, 4.5, 9, 5) | Capsule(11.5, 3, 11.5, 9, 5) |
                                     Arc(8, 9, 3.5, 180, 0, 5)) - Rect(2, 0, 14, 1), RED),
                          ("solid", Rect(2, 1, 7, 5), GREY_LIGHT), ("solid", Rect(9, 1, 14, 5), GREY_LIGHT)],
        "clay_editor": [("solid", Polygon([(1, 14.5)] + [(1 + 14 * i / 16, 14.5 - 8 * math.exp(-((i - 8) / 3.8) ** 2))
                                                           for i in range(17)] + [(15, 14.5)]), CLAY),
                        ("stroke", Capsule(10.5, 1.5, 8.5, 5, 1.6), GREY)],
        "add_vertex_editor": [("paint", polyline([(2, 13), (8, 3), (13, 11)], 1.1), GREY),
                              ("solid", Union(Circle(2, 13, 1.7), Circle(8, 3, 1.7)), WHITE)] + plus_badge(),
        "knife_editor": [("paint", Union(*[Capsule(1.5 + 3 * k, 14.5 - 3 * k, 2.7 + 3 * k, 13.3 - 3 * k, 0.9)
                                           for k in range(5)]), RED),
                         ("solid", Polygon([(5, 11), (13.5, 1.5), (15, 3), (7.5, 12.5)]), GREY_LIGHT),
                         ("solid", Polygon([(4.5, 11.5), (7, 13), (4, 16), (1.5, 14.5)]), OUTLINE)],
        "extrusion_editor": [("solid", Polygon([(1, 13), (9, 13), (15, 9.5), (7, 9.5)]), GREY_LIGHT),
                             ("paint", Union(Capsule(1.5, 6.5, 1.5, 12.5, 0.9), Capsule(8.5, 6.5, 8.5, 12.5, 0.9),
                                             Capsule(14.5, 3, 14.5, 9.5, 0.9)), GREY),
                             ("solid", Polygon([(1, 6.5), (9, 6.5), (15, 3), (7, 3)]), BLUE_LIGHT),
                             ("stroke", arrow(8, 11.2, 8, 1.2, 1.4, 3.8), BLUE)],
        "merge_editor": [("stroke", arrow(1.5, 3, 6.5, 7, 1.3, 3.8) | arrow(1.5, 13, 6.5, 9, 1.3, 3.8), BLUE),
                         ("solid", Circle(11.5, 8, 3.2), RED)],
        "advanced_selector": [("stroke", Union(*[Arc(8, 6.5, 5.8, a, a + 28, 1.3) for a in range(0, 360, 45)]) |
                               Capsule(5, 11.5, 4, 15, 1.3), WHITE)],
        "uv_map_editor": cube(8, 8, 6.8, BLUE_LIGHT, WHITE, BLUE) + [
            ("paint", Polygon([(2.1, 4.6), (5.05, 6.3), (5.05, 9.7), (2.1, 8.0)]).grow(-0.2), BLUE_DARK),
            ("paint", Polygon([(5.05, 9.7), (8, 11.4), (8, 14.2), (5.05, 12.5)]).grow(-0.2), BLUE_DARK)],
        "joint_rotation_editor": [("paint", Capsule(4, 12, 8.5, 7.5, 2.2), OUTLINE), joint_ball(4, 12),
                                  joint_ball(8.5, 7.5), ("stroke", arc_arrow(8.5, 7.5, 5.6, 200, 20, 1.5, 4.2), BLUE)],
        "joint_scale_editor": [("paint", Capsule(5, 11, 10, 6, 2.2), OUTLINE), joint_ball(5, 11), joint_ball(10, 6),
                               ("stroke", arrow(11.5, 4.5, 15, 1, 1.3, 3.6), BLUE)],
        "skin_weight_painter": [("shade", Capsule(1.8, 13.5, 10, 13.5, 3.2), skin_stroke_shade),
                                ("solid", Polygon([(8, 9.5), (14, 1.5), (15.5, 2.5), (10, 11)]), CLAY),
                                ("solid", Polygon([(6.5, 9), (10, 11.5), (8, 13), (5, 11.5)]), GREY_LIGHT)],
        "ik_editor": [("paint", polyline([(2, 14), (5, 6), (11, 9)], 2.0), OUTLINE), joint_ball(2.5, 13.5),
                      joint_ball(5, 6), ("solid", Circle(11, 9, 1.6), BONE),
                      ("paint", (Circle(12, 9, 3.6).grow(0.5) - Circle(12, 9, 3.6).grow(-0.5)) |
                       Capsule(12, 4, 12, 6, 0.9) | Capsule(12, 12, 12, 14, 0.9), RED)],
        # --- view panes ---
        "render_faces": blue_cube(),
        "wire": [("paint", polyline([(8, 1.2), (14, 4.6), (14, 11.4), (8, 14.8), (2, 11.4), (2, 4.6)], 1.1, True) |
                  polyline([(2, 4.6), (8, 8), (14, 4.6)], 1.1) | Capsule(8, 8, 8, 14.8, 1.1), BLUE_DARK)],
        "perspective": [("solid", Polygon([(5, 4), (11, 4), (15, 13), (1, 13)]), GREY_LIGHT),
                        ("paint", Union(Capsule(8, 4.5, 8, 12.5, 0.8), Capsule(6.5, 4.5, 4.6, 12.5, 0.8),
                                        Capsule(9.5, 4.5, 11.4, 12.5, 0.8), Capsule(3.6, 8, 12.4, 8, 0.8)), GREY)],
        "model_view_split_one": window_panes(1, 1),
        "model_view_split_hv": window_panes(2, 2),
        "model_view_split_h": window_panes(2, 1),
        "model_view_split_v": window_panes(1, 2),
        # --- UV view ---
        "hide_unselected_face_uv": [("paint", polyline([(8, 2), (14, 2), (14, 8)], 1.0), GREY),
                                    ("paint", Union(*[Capsule(8 + t, 2 + t, 9 + t, 3 + t, 0.9) for t in (0, 2.5, 5)]),
                                     GREY),
                                    ("solid", Polygon([(2, 6), (10, 14), (2, 14)]), BLUE_LIGHT)],
        "separate_select": [("solid", Rect(1.5, 1.5, 10, 10), BLUE_LIGHT), ("solid", Rect(6, 6, 14.5, 14.5), WHITE),
                            ("solid", Circle(10, 10, 2.4), RED)],
        "uv_unify": [("stroke", arrow(1.5, 1.5, 5.8, 5.8, 1.3, 3.5) | arrow(14.5, 1.5, 10.2, 5.8, 1.3, 3.5) |
                      arrow(1.5, 14.5, 5.8, 10.2, 1.3, 3.5) | arrow(14.5, 14.5, 10.2, 10.2, 1.3, 3.5), BLUE),
                     ("solid", Circle(8, 8, 2.3), RED)],
        "uv_detach": [("stroke", arrow(6.5, 9.5, 1.8, 14.2, 1.3, 3.5) | arrow(9.5, 6.5, 14.2, 1.8, 1.3, 3.5), BLUE),
                      ("solid", Circle(5.5, 5.5, 2.3), RED), ("solid", Circle(10.5, 10.5, 2.3), RED)],
        "save": floppy(),
        # --- model list ---
        "create_model": blue_cube(7, 7, 6.2) + plus_badge(),
        "copy_model": blue_cube(6, 6, 5) + blue_cube(10, 10, 5),
        "delete": [("stroke", Capsule(3, 3, 13, 13, 2.4) | Capsule(13, 3, 3, 13, 2.4), RED)],
        "compose_model": [("solid", Rect(1, 4, 8, 12), BLUE_LIGHT), ("solid", Rect(8, 4, 15, 12), BLUE),
                          ("stroke", arrow(1, 14.5, 6.5, 14.5, 1.1, 3) | arrow(15, 14.5, 9.5, 14.5, 1.1, 3), GREEN)],
        "divide_model": [("solid", Rect(0.5, 3, 6.5, 11), BLUE_LIGHT), ("solid", Rect(9.5, 3, 15.5, 11), BLUE),
                         ("stroke", arrow(6.5, 14.5, 1, 14.5, 1.1, 3) | arrow(9.5, 14.5, 15, 14.5, 1.1, 3), RED)],
        # --- primitives ---
        "rect": [("solid", Polygon([(5, 4), (15, 4), (11, 12), (1, 12)]), GREY_LIGHT)],
        "box": grey_cube(),
        "circle": [("solid", Ellipse(8, 8, 7, 4), GREY_LIGHT)],
        "sphere": [("solid", Circle(8, 8, 7), GREY_LIGHT), sphere_lines()],
        "cylinder": cylinder(),
        "corn": [("solid", Polygon([(8, 1)] + [(8 + 6 * math.cos(math.radians(a)), 12 + 2.4 * math.sin(math.radians(a)))
                                              for a in range(0, 181, 15)]), GREY_LIGHT)],
        "ring": [("solid", Ellipse(8, 8, 7.2, 4.8) - Ellipse(8, 7.6, 3.4, 1.7), GREY_LIGHT)],
        # --- materials ---
        "create_material": ball(7, 7, 6.2) + plus_badge(),
        "copy_material": ball(6, 6, 4.8) + ball(10, 10, 4.8),
        "attach_material": [("solid", Polygon([(1, 15), (9, 15), (15, 11), (7, 11)]), GREY_LIGHT)] + ball(5, 5, 4.2) +
                           [("stroke", arrow(12.5, 1.5, 12.5, 9.5, 1.4, 4), GREEN)],
        "detach_material": [("solid", Polygon([(1, 15), (9, 15), (15, 11), (7, 11)]), GREY_LIGHT)] + ball(5, 5, 4.2) +
                           [("stroke", arrow(12.5, 9.5, 12.5, 1.5, 1.4, 4), RED)],
        # --- textures ---
        "create_texture": checker(1, 1, 12.5, 12.5, 3) + plus_badge(),
        "copy_texture": checker(1, 1, 11, 11, 3) + checker(5, 5, 15, 15, 3),
        "load_texture": folder(True)[:1] + picture(3.5, 2, 12.5, 9) + folder(True)[1:],
        "proc_texture": [("solid", Rect(1.5, 1.5, 14.5, 14.5), WHITE),
                         ("paint", Rect(2.5, 2.5, 13.5, 13.5) &
                          Union(*[polyline([(2 + i * 0.75, 2 + k * 3.4 + 1.3 * math.sin(i * 0.75))
                                            for i in range(17)], 1.3) for k in range(4)]), ORANGE)],
        "reload": circular_arrows(),
        # --- script panel ---
        "new": page() + plus_badge(),
        "open": folder(True),
        "save_as": floppy()[:-1] + [("stroke", Polygon([(9, 12), (14.5, 6.5), (15.8, 7.8), (10.3, 13.3)]), ORANGE)],
        "undo": curved_arrow(False),
        "redo": curved_arrow(True),
        "search": [("stroke", Capsule(10, 10, 14.5, 14.5, 2.4), GREY), ("solid", Circle(6.5, 6.5, 5.2), WHITE),
                   ("paint", Circle(6.5, 6.5, 3.7), SKY, 0.6)],
        "run": [("solid", Polygon([(3.5, 1.5), (14.5, 8), (3.5, 14.5)]), GREEN)],
        "font": [("stroke", polyline([(2, 14.5), (8, 1.5), (14, 14.5)], 1.8) | Capsule(4.8, 10, 11.2, 10, 1.6), BLUE)],
        "config": gear(),
    }
    return table


# --- the larger pictures ---

def empty_thumbnail(size=96):
    """The thumbnail of things without a picture: a dashed frame around a faint
    landscape, readable at 32 x 32 as well."""
    c = Canvas(size, size)
    k = size / 96.0
    frame = Rect(4 * k, 4 * k, 92 * k, 92 * k, 10 * k)
    c.paint(frame, GREY_LIGHT, 0.6)
    border = frame - frame.grow(-3 * k)
    dashes = Union(*[Rect(x * k, 0, (x + 9) * k, size) for x in range(0, 96, 16)])
    dashes_v = Union(*[Rect(0, y * k, size, (y + 9) * k) for y in range(0, 96, 16)])
    c.paint(border & (dashes | dashes_v), GREY)
    draw(c, [("paint", Polygon([(22, 70), (40, 44), (52, 58), (60, 50), (74, 70)]), GREY, 0.7),
             ("paint", Circle(62, 32, 7), GREY, 0.7)], 0, 0, k)
    return c


def glyphs(x, base, h, w):
    """The word "pelarn" in round strokes, x-height h, stroke width w, from x on
    the baseline `base`; returns the shape and the advance."""
    r = h / 2 - w / 2
    mid = base - h / 2
    parts = []
    # p
    parts += [Capsule(x, base - h + w / 2, x, base + 0.45 * h, w), Arc(x + r + w / 2, mid, r, 0, 360, w)]
    x += 2 * r + w + 0.45 * h
    # e
    parts += [Arc(x + r, mid, r, 10, 330, w), Capsule(x, mid, x + 2 * r, mid, w)]
    x += 2 * r + 0.45 * h
    # l
    parts += [Capsule(x, base - 1.45 * h + w / 2, x, base - w / 2, w)]
    x += 0.45 * h
    # a
    parts += [Arc(x + r, mid, r, 0, 360, w), Capsule(x + 2 * r, base - h + w / 2, x + 2 * r, base - w / 2, w)]
    x += 2 * r + 0.5 * h
    # r
    parts += [Capsule(x, base - h + w / 2, x, base - w / 2, w), Arc(x + r, mid, r, 50, 180, w)]
    x += r + 0.6 * h
    # n
    parts += [Capsule(x, base - h + w / 2, x, base - w / 2, w), Arc(x + r, mid, r, 0, 180, w),
              Capsule(x + 2 * r, mid, x + 2 * r, base - w / 2, w)]
    x += 2 * r
    return Union(*parts), x


def lit_ball(c, cx, cy, r, base, light):
    def shade(x, y):
        nx, ny = (x - cx) / r, (y - cy) / r
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        d = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
        highlight = d ** 40
        return tuple(min(255, v * (0.25 + 0.85 * d) + 255 * highlight) for v in base)
    c.paint(Circle(cx, cy, r), base, shade=shade)


def splash(w=400, h=260):
    c = Canvas(w, h)
    horizon = h * 0.58
    top, low = (22, 34, 58), (70, 96, 140)
    c.paint(Rect(0, 0, w, h), top, shade=lambda x, y: tuple(
        round(a + (b - a) * min(1.0, y / horizon)) for a, b in zip(top, low)))
    floor_near, floor_far = (196, 188, 172), (120, 122, 128)
    c.paint(Rect(0, horizon, w, h), floor_far, shade=lambda x, y: tuple(
        round(a + (b - a) * (y - horizon) / (h - horizon)) for a, b in zip(floor_far, floor_near)))
    light = (-0.45, -0.6, 0.66)
    # Shadows first, then the objects standing on them.
    c.paint(Ellipse(292, 205, 70, 13), (30, 30, 36), 0.45)
    c.paint(Ellipse(178, 186, 40, 8), (30, 30, 36), 0.45)
    cube_layers = cube(178, 158, 34, (236, 236, 240), (180, 184, 192), (120, 124, 134))
    for kind, shape, color in cube_layers:
        if kind == "solid":
            c.paint(shape, color)
        elif kind == "paint" and color != OUTLINE:
            c.paint(shape.grow(0.9), color)
    lit_ball(c, 290, 150, 58, ORANGE, light)
    lit_ball(c, 350, 196, 14, BLUE, light)
    c.paint(Circle(60, 48, 26), (255, 240, 200), 0.12)
    c.paint(Circle(60, 48, 14), (255, 244, 214), 0.9)
    word, _ = glyphs(150, 80, 34, 7)
    c.paint(Moved(word, 2, 2, 1), (0, 0, 0), 0.35)
    c.paint(word, WHITE)
    return c


def program_icon(size=16):
    c = Canvas(size, size)
    k = size / 16.0
    draw(c, [("paint", Ellipse(8.5, 14, 6.5, 1.6), OUTLINE, 0.35)], 0, 0, k)
    draw(c, ball(8, 7.5, 6.5), 0, 0, k)
    return c


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               "..", "resources")
    os.makedirs(folder, exist_ok=True)
    written = []
    for name, layers in sorted(icons().items()):
        c = Canvas(16, 16)
        draw(c, layers)
        written.append((name + ".png", png_bytes(c)))
    written.append(("empty.png", png_bytes(empty_thumbnail())))
    written.append(("splash.png", png_bytes(splash())))
    written.append(("pelarn.ico", ico_bytes(program_icon())))
    for file_name, data in written:
        with open(os.path.join(folder, file_name), "wb") as out:
            out.write(data)
    print("%d files written to %s" % (len(written), os.path.normpath(folder)))


if __name__ == "__main__":
    main()
