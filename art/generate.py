#!/usr/bin/env python3
"""Writes the SVG sources of the sheet sprites, strips, logos and shapes
under art/sprites/. The SVGs are the editable sources; this script is how
the families (explosion frames, sparks, bullets, weapon parts, beam
segments, glyph strips) were drawn consistently. Run it from anywhere:
    python3 art/generate.py
Cells and anchors come from art/sheet_patterns.tsv."""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'sprites')


def f(v):
    s = ('%.3f' % v).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def pts(ps):
    return ' '.join('%s,%s' % (f(x), f(y)) for x, y in ps)


def read_table():
    cells = {}
    with open(os.path.join(HERE, 'sheet_patterns.tsv')) as fh:
        head = fh.readline().rstrip('\n').split('\t')
        for line in fh:
            row = dict(zip(head, line.rstrip('\n').split('\t')))
            if row['sprite'] in ('-', '') or row['sprite'] in cells:
                continue
            cells[row['sprite']] = (float(row['cell_w']), float(row['cell_h']),
                                    float(row['anchor_x']), float(row['anchor_y']))
    return cells


CELLS = read_table()
# The logo is one sprite split at x = 96 by two patterns: its cell is the whole.
CELLS['etc2_logo'] = (320, 112, 160, 56)


class Sprite:
    def __init__(self, name, cell=None, compose=None, mark=False, bitmap=None, note=''):
        self.name = name
        if cell is None:
            cell = CELLS.get(name, (0, 0, 0, 0))
        self.cell = cell
        self.compose = compose
        self.mark = mark
        self.bitmap = bitmap
        self.note = note
        self.defs = []
        self.body = []
        self.n = 0

    def _id(self):
        self.n += 1
        return 'g%d' % self.n

    def lin(self, x1, y1, x2, y2, stops):
        i = self._id()
        s = ''.join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), c, f(a)) for o, c, a in stops)
        self.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>'
                         % (i, f(x1), f(y1), f(x2), f(y2), s))
        return 'url(#%s)' % i

    def rad(self, cx, cy, r, stops):
        i = self._id()
        s = ''.join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), c, f(a)) for o, c, a in stops)
        self.defs.append('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">%s</radialGradient>'
                         % (i, f(cx), f(cy), f(r), s))
        return 'url(#%s)' % i

    def el(self, tag, attrs, text=None):
        a = ' '.join('%s="%s"' % (k.replace('_', '-') if not k.startswith('qn') else k.replace('qn_', 'qn:'), v)
                     for k, v in attrs.items() if v is not None)
        if text is None:
            self.body.append('<%s %s/>' % (tag, a))
        else:
            self.body.append('<%s %s>%s</%s>' % (tag, a, text, tag))

    def path(self, d, fill='#ffffff', **kw):
        kw['d'] = d
        kw['fill'] = fill
        self.el('path', kw)

    def circle(self, cx, cy, r, fill='#ffffff', **kw):
        kw.update(cx=f(cx), cy=f(cy), r=f(r), fill=fill)
        self.el('circle', kw)

    def ellipse(self, cx, cy, rx, ry, fill='#ffffff', **kw):
        kw.update(cx=f(cx), cy=f(cy), rx=f(rx), ry=f(ry), fill=fill)
        self.el('ellipse', kw)

    def poly(self, ps, fill='#ffffff', **kw):
        kw.update(points=pts(ps), fill=fill)
        self.el('polygon', kw)

    def line(self, ps, stroke='#ffffff', width=1, **kw):
        kw.update(points=pts(ps), fill='none', stroke=stroke, stroke_width=f(width))
        self.el('polyline', kw)

    def text(self, x, y, s, size, fill='#ffffff', font='sans-bold', anchor='start', **kw):
        kw.update(x=f(x), y=f(y), font_size=f(size), fill=fill, qn_font=font, text_anchor=anchor)
        self.el('text', kw, s)

    def write(self):
        cw, ch, ax, ay = self.cell
        attrs = ['xmlns="http://www.w3.org/2000/svg"', 'xmlns:qn="urn:quenvar-plus:art"']
        vb = (-ax, -ay, cw if cw else 64, ch if ch else 64)
        if self.bitmap:
            vb = self.bitmap
        attrs.append('viewBox="%s"' % ' '.join(f(v) for v in vb))
        attrs.append('qn:cell="%s %s"' % (f(cw), f(ch)))
        attrs.append('qn:anchor="%s %s"' % (f(ax), f(ay)))
        if self.compose:
            attrs.append('qn:compose="%s"' % self.compose)
        if self.mark:
            attrs.append('qn:mark="1"')
        if self.bitmap:
            attrs.append('qn:bitmap="%s"' % ' '.join(f(v) for v in self.bitmap))
        out = ['<svg %s>' % ' '.join(attrs)]
        if self.note:
            out.append('<title>%s</title>' % self.note)
        if self.defs:
            out.append('<defs>' + ''.join(self.defs) + '</defs>')
        out += self.body
        out.append('</svg>')
        path = os.path.join(OUT, self.name + '.svg')
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as fh:
            fh.write('\n'.join(out) + '\n')


# ---------- geometry helpers ----------

def circle_d(cx, cy, r, reverse=False, n=16):
    step = 2 * math.pi / n
    k = 1 / math.cos(step / 2)
    seq = range(n)
    pts_ = []
    for i in seq:
        a0, a1 = i * step, (i + 1) * step
        am = (a0 + a1) / 2
        pts_.append(((cx + r * math.cos(a0), cy + r * math.sin(a0)),
                     (cx + r * k * math.cos(am), cy + r * k * math.sin(am)),
                     (cx + r * math.cos(a1), cy + r * math.sin(a1))))
    if reverse:
        pts_ = [(c, b, a) for a, b, c in reversed(pts_)]
    d = 'M%s %s' % (f(pts_[0][0][0]), f(pts_[0][0][1]))
    for a, b, c in pts_:
        d += ' Q%s %s %s %s' % (f(b[0]), f(b[1]), f(c[0]), f(c[1]))
    return d + ' Z'


def ring_d(cx, cy, r_out, r_in):
    return circle_d(cx, cy, r_out) + ' ' + circle_d(cx, cy, r_in, reverse=True)


def poly_d(ps, reverse=False):
    ps = list(reversed(ps)) if reverse else ps
    return 'M' + ' L'.join('%s %s' % (f(x), f(y)) for x, y in ps) + ' Z'


def star_pts(cx, cy, n, ro, ri, rot=-math.pi / 2):
    out = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = rot + i * math.pi / n
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def sparkle_d(cx, cy, n, ro, ri, rot=-math.pi / 2):
    """A star whose sides curve in (concave), for sparks and flares."""
    d = ''
    for i in range(n):
        a = rot + i * 2 * math.pi / n
        b = rot + (i + 1) * 2 * math.pi / n
        m = (a + b) / 2
        p0 = (cx + ro * math.cos(a), cy + ro * math.sin(a))
        c = (cx + ri * math.cos(m), cy + ri * math.sin(m))
        p1 = (cx + ro * math.cos(b), cy + ro * math.sin(b))
        if i == 0:
            d += 'M%s %s' % (f(p0[0]), f(p0[1]))
        d += ' Q%s %s %s %s' % (f(c[0]), f(c[1]), f(p1[0]), f(p1[1]))
    return d + ' Z'


def blob_d(cx, cy, r, n, jitter, seed, bump=1.25):
    """A puffy cloud outline: n lobes on a circle, radii jittered."""
    rnd = random.Random(seed)
    rads = [r * (1 - jitter + 2 * jitter * rnd.random()) for _ in range(n)]
    off = rnd.random() * 2 * math.pi
    d = ''
    pts_ = []
    for i in range(n):
        a = off + i * 2 * math.pi / n
        pts_.append((cx + rads[i] * math.cos(a), cy + rads[i] * math.sin(a), a, rads[i]))
    # Scale so that the control points, which bound the art, stay within r.
    reach = max(max(p[3] for p in pts_), max((pts_[i][3] + pts_[(i + 1) % n][3]) / 2 * bump for i in range(n)))
    pts_ = [(cx + (x - cx) * r / reach, cy + (y - cy) * r / reach, a, rr * r / reach) for x, y, a, rr in pts_]
    for i in range(n):
        x0, y0, a0, r0 = pts_[i]
        x1, y1, a1, r1 = pts_[(i + 1) % n]
        if i == n - 1:
            a1 += 2 * math.pi
        am = (a0 + a1) / 2
        rc = (r0 + r1) / 2 * bump
        if i == 0:
            d += 'M%s %s' % (f(x0), f(y0))
        d += ' Q%s %s %s %s' % (f(cx + rc * math.cos(am)), f(cy + rc * math.sin(am)), f(x1), f(y1))
    return d + ' Z'


def rrect_d(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    return ('M%s %s L%s %s Q%s %s %s %s L%s %s Q%s %s %s %s L%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z' %
            tuple(f(v) for v in (x + r, y, x + w - r, y, x + w, y, x + w, y + r, x + w, y + h - r, x + w, y + h,
                                 x + w - r, y + h, x + r, y + h, x, y + h, x, y + h - r, x, y + r, x, y, x + r, y)))


def mirror(ps):
    """Points of a left half (x <= 0), mirrored into a closed symmetric polygon."""
    return ps + [(-x, y) for x, y in reversed(ps) if x != 0]


def lerp(a, b, t):
    return a + (b - a) * t


def hexc(r, g, b):
    return '#%02x%02x%02x' % (max(0, min(255, int(round(r)))), max(0, min(255, int(round(g)))), max(0, min(255, int(round(b)))))


def mix(c1, c2, t):
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return hexc(*[lerp(a[i], b[i], t) for i in range(3)])


def grey(v):
    return hexc(v, v, v)


# Palette
WING_FLIP = 'scale(-1 1)'
WHITE = '#ffffff'
CYAN = '#3ee6ff'
PALE = '#b4e4ff'
ICE = '#e8f8ff'
DEEP = '#12306a'
STEEL = '#5a6a80'
STEEL_D = '#2a3444'
STEEL_L = '#9aaac0'
WARM = '#ff8a28'
HOT = '#ffd040'
MAGENTA = '#ff38c0'
PINK = '#ff86dc'
RED = '#e8302a'
BLACK = '#000000'


# ---------- player side ----------

def player_ship():
    s = Sprite('sys0_001', note='player ship: a cyan delta fighter, nose up')
    hull = mirror([(0, -15), (-3, -8), (-5, 1), (-14, 9), (-14, 12), (-6, 10), (-4, 14), (0, 12)])
    s.poly(hull, fill=s.lin(0, -15, 0, 14, [(0, ICE, 1), (0.45, PALE, 1), (1, '#3a78c8', 1)]))
    # dark inner panels give the hull its shape
    s.poly([(-4.2, 1.5), (-12.5, 9.2), (-6.5, 8.2), (-3.2, 6)], fill=DEEP, opacity='0.75')
    s.poly([(4.2, 1.5), (12.5, 9.2), (6.5, 8.2), (3.2, 6)], fill=DEEP, opacity='0.75')
    # wing-tip lights
    s.poly([(-14, 9), (-12.2, 9), (-12.2, 12.2), (-14, 12)], fill=CYAN)
    s.poly([(14, 9), (12.2, 9), (12.2, 12.2), (14, 12)], fill=CYAN)
    # canopy
    s.path('M0 -10 Q2.4 -5 2 -1 Q0 1 -2 -1 Q-2.4 -5 0 -10 Z', fill=s.lin(0, -10, 0, 1, [(0, WHITE, 1), (1, CYAN, 1)]))
    # spine highlight
    s.poly([(0, -14), (0.7, -9), (0, 10), (-0.7, -9)], fill=WHITE, opacity='0.8')
    # engines
    s.ellipse(-2.5, 13.2, 1.4, 1.8, fill=s.rad(-2.5, 13.2, 1.8, [(0, WHITE, 1), (1, CYAN, 1)]))
    s.ellipse(2.5, 13.2, 1.4, 1.8, fill=s.rad(2.5, 13.2, 1.8, [(0, WHITE, 1), (1, CYAN, 1)]))
    s.write()


def player_shot():
    s = Sprite('sys0_002', mark=True, note='player shot: additive cyan bolt with a white core')
    s.ellipse(0, 0, 3.8, 11.8, fill='#0a4a6a')
    s.ellipse(0, -0.5, 2.6, 10.5, fill='#1aa8e0')
    s.ellipse(0, -1, 1.7, 9, fill='#8ef0ff')
    s.ellipse(0, -1.5, 0.9, 7.5, fill=WHITE)
    s.write()


def shard():
    s = Sprite('sys0_008', note='explosion shard: a hot sliver whose tail breaks into speed streaks; gradient combined with stripes')
    # Base ramp (combined form) along the shard: alpha = body, red = how deep
    # the stripes cut, green/blue = the grey of the colour. Solid at the tip,
    # split into streaks toward the tail.
    base = s.lin(0, -12, 0, 12, [(0, '#00ffff', 1), (0.3, '#10f0f0', 1), (0.7, '#c0d0d0', 0.9), (1, '#ffa0a0', 0.6)])
    # Stripe ramp across the shard: three streaks.
    stripes = [(0, WHITE, 0), (0.12, WHITE, 0), (0.2, WHITE, 1), (0.3, WHITE, 1), (0.38, WHITE, 0),
               (0.44, WHITE, 0), (0.5, WHITE, 1), (0.56, WHITE, 0), (0.62, WHITE, 0), (0.7, WHITE, 1),
               (0.8, WHITE, 1), (0.88, WHITE, 0), (1, WHITE, 0)]
    s.el('polygon', {'points': pts([(0, -12), (2.8, -5), (2.2, 12), (-2.2, 12), (-2.8, -5)]),
                     'fill': base, 'qn_stripe': s.lin(-2.8, 0, 2.8, 0, stripes)})
    s.write()


def muzzle(name, frame):
    s = Sprite(name, compose='max', mark=True, note='muzzle flash frame %s: additive, layers combined by maximum' % 'AB'[frame])
    top = -44 if frame == 0 else -36
    w = 9 if frame == 0 else 12
    def flame(wid, y0, y1, col):
        return 'M0 %s Q%s %s %s %s Q0 %s %s %s Q%s %s 0 %s Z' % (
            f(y1), f(wid * 0.5), f(lerp(y1, y0, 0.5)), f(wid), f(y0 - 1), f(y0 - 4), f(-wid), f(y0 - 1),
            f(-wid * 0.5), f(lerp(y1, y0, 0.5)), f(y1))
    s.path(flame(w, -14, top, None), fill=s.lin(0, -12, 0, top, [(0, '#1060a0', 1), (1, '#000000', 1)]))
    s.path(flame(w * 0.62, -14, top + 6, None), fill=s.lin(0, -12, 0, top + 6, [(0, '#40d8ff', 1), (1, '#001020', 1)]))
    s.path(flame(w * 0.3, -14, top + 12, None), fill=s.lin(0, -13, 0, top + 12, [(0, WHITE, 1), (1, '#204050', 1)]))
    # side prongs
    for sx in (-1, 1):
        s.poly([(sx * 2, -16), (sx * (w + 3), -22 - frame * 3), (sx * 4, -19)], fill='#2090d0')
    s.write()


# ---------- explosions and sparks ----------

def explosions():
    cols = [('#ffffff', '#fff4b0', '#ffd040'), ('#fffbe0', '#ffd040', '#ff9a20'), ('#ffe070', '#ff9a20', '#e85010'),
            ('#ffb040', '#f06010', '#a82008'), ('#f07018', '#b02808', '#601008'), ('#c04018', '#782010', '#401410')]
    for k in range(6):
        name = 'sys0_%03d' % (16 + k)
        cw = CELLS[name][0]
        r = cw / 2 * 0.94
        s = Sprite(name, note='small explosion frame %d of 6' % (k + 1))
        c0, c1, c2 = cols[k]
        fade = [1, 1, 0.95, 0.85, 0.65, 0.42][k]
        # outer billow
        s.path(blob_d(0, 0, r * (0.8 + 0.02 * k), 9, 0.08 + 0.02 * k, 100), fill=s.rad(0, 0, r, [(0, c1, fade), (0.7, c2, fade), (1, c2, fade * 0.6)]))
        # inner billows, lighter, thinning as the fire burns out
        if k < 5:
            s.path(blob_d(-r * 0.12, -r * 0.1, r * (0.62 - 0.06 * k), 7, 0.18, 200),
                   fill=s.rad(0, -r * 0.1, r * 0.7, [(0, c0, fade), (1, c1, fade * 0.9)]))
        if k < 3:
            s.circle(0, 0, r * (0.34 - 0.08 * k), fill=s.rad(0, 0, r * 0.34, [(0, WHITE, 1), (1, c0, 0.9)]))
        # shock ring of the first frames
        if k < 2:
            s.path(ring_d(0, 0, r, r * (0.9 + 0.04 * k)), fill=WHITE, opacity=f(0.8 - 0.35 * k))
        # smoke holes of the late frames
        if k >= 3:
            rnd = random.Random(300)
            for j in range(k - 1):
                a = rnd.random() * 2 * math.pi
                d = r * (0.3 + 0.4 * rnd.random())
                s.circle(d * math.cos(a), d * math.sin(a), r * (0.12 + 0.05 * k), fill='#281010', opacity=f(0.35 + 0.08 * k))
        s.write()


def sparks():
    for k in range(7):
        name = 'sys0_%03d' % (22 + k)
        cw = CELLS[name][0]
        t = k / 6.0
        ro = cw / 2 * 0.98
        s = Sprite(name, note='spark frame %d of 7' % (k + 1))
        col = mix('#fff0a0', '#ff5010', t)
        rot = -math.pi / 2 + k * 0.18
        s.path(sparkle_d(0, 0, 4, ro, ro * 0.16, rot), fill=col, opacity=f(1 - 0.45 * t))
        s.path(sparkle_d(0, 0, 4, ro * 0.55, ro * 0.12, rot + math.pi / 4), fill=mix('#ffd040', '#c02010', t), opacity=f(1 - 0.5 * t))
        s.circle(0, 0, ro * (0.28 - 0.12 * t), fill=mix(WHITE, '#ffb040', t))
        s.write()


# ---------- boss parts (grey: the boss colour tints them) ----------

def core_decoration():
    s = Sprite('sys0_032', note='core centre decoration; body of the boss explosion (grey, tinted)')
    s.path(poly_d([(math.cos(a) * 15.5, math.sin(a) * 15.5) for a in [i * math.pi / 4 + math.pi / 8 for i in range(8)]]),
           fill=s.lin(-12, -12, 12, 12, [(0, grey(200), 1), (1, grey(70), 1)]))
    s.path(ring_d(0, 0, 12.5, 10), fill=grey(40))
    s.circle(0, 0, 10, fill=s.rad(-3, -3, 11, [(0, WHITE, 1), (0.5, grey(190), 1), (1, grey(90), 1)]))
    s.path(ring_d(0, 0, 6.5, 5), fill=grey(80))
    s.circle(0, 0, 3.2, fill=WHITE)
    for i in range(4):
        a = i * math.pi / 2 + math.pi / 4
        s.circle(math.cos(a) * 13.8, math.sin(a) * 13.8, 1.1, fill=grey(230))
    s.write()


def boss_core():
    s = Sprite('enm0_001', note='boss core: armoured spine (grey, tinted by the boss colour)')
    # side fins
    for sx in (-1, 1):
        s.poly([(sx * 10, -40), (sx * 30, -20), (sx * 30, 30), (sx * 14, 51), (sx * 10, 40)],
               fill=s.lin(sx * 10, 0, sx * 31, 0, [(0, grey(150), 1), (1, grey(70), 1)]))
        s.poly([(sx * 14, -30), (sx * 27, -17), (sx * 27, 27), (sx * 15, 42)], fill=grey(55))
        for j in range(4):
            y = -14 + j * 12
            s.poly([(sx * 16, y), (sx * 26, y + 3), (sx * 26, y + 6), (sx * 16, y + 3)], fill=grey(170))
    # spine
    spine = mirror([(0, -56), (-8, -50), (-13, -38), (-13, 58), (-8, 70), (0, 72)])
    s.poly(spine, fill=s.lin(-13, 0, 13, 0, [(0, grey(90), 1), (0.35, grey(235), 1), (0.6, grey(180), 1), (1, grey(70), 1)]))
    # ribs
    for y in (-44, -18, 8, 20, 44, 64):
        s.poly([(-12, y), (12, y), (10, y + 2.2), (-10, y + 2.2)], fill=grey(60))
    # sockets for the decorations (the hit points sit here)
    for y in (-32, 32, 56):
        s.circle(0, y, 8, fill=grey(45))
        s.circle(0, y, 6, fill=s.rad(-2, y - 2, 7, [(0, WHITE, 1), (1, grey(120), 1)]))
    # the eye: a dark collar around a bright lens, so the weak point reads
    s.circle(0, 0, 17, fill=grey(25))
    s.circle(0, 0, 13.5, fill=s.rad(-3, -3, 14, [(0, WHITE, 1), (0.45, grey(225), 1), (1, grey(110), 1)]))
    s.path(ring_d(0, 0, 9, 7.5), fill=grey(60))
    s.circle(0, 0, 3.5, fill=WHITE)
    # nose
    s.poly([(0, -56), (5, -49), (0, -45), (-5, -49)], fill=WHITE)
    s.write()


def structure(name, kind):
    s = Sprite(name, note='boss structure picture (grey, tinted)')
    cw = CELLS[name][0]
    R = cw / 2 * 0.96
    if kind == 0:   # octagonal armour plate
        oct_ = [(math.cos(a) * R, math.sin(a) * R) for a in [i * math.pi / 4 + math.pi / 8 for i in range(8)]]
        s.poly(oct_, fill=s.lin(-R, -R, R, R, [(0, grey(220), 1), (1, grey(70), 1)]))
        s.poly([(x * 0.86, y * 0.86) for x, y in oct_], fill=s.lin(R, R, -R, -R, [(0, grey(200), 1), (1, grey(100), 1)]))
        for i in range(8):
            a = i * math.pi / 4
            s.poly([(math.cos(a - 0.05) * R * 0.3, math.sin(a - 0.05) * R * 0.3), (math.cos(a - 0.02) * R * 0.84, math.sin(a - 0.02) * R * 0.84),
                    (math.cos(a + 0.02) * R * 0.84, math.sin(a + 0.02) * R * 0.84), (math.cos(a + 0.05) * R * 0.3, math.sin(a + 0.05) * R * 0.3)], fill=grey(60))
        s.path(ring_d(0, 0, R * 0.36, R * 0.26), fill=grey(50))
        s.circle(0, 0, R * 0.26, fill=s.rad(-4, -4, R * 0.3, [(0, WHITE, 1), (1, grey(140), 1)]))
    elif kind == 1:  # swept wing arm
        # drawn mirrored so the weapon mounts on the outer edge stay uncovered
        wing = [(-R * 0.3, -R), (R * 0.3, -R * 0.7), (R, R * 0.2), (R * 0.85, R * 0.55), (R * 0.2, R * 0.25),
                (-R * 0.2, R), (-R * 0.6, R * 0.8), (-R * 0.45, -R * 0.2)]
        s.poly(wing, fill=s.lin(-R, -R, R, R, [(0, grey(185), 1), (1, grey(55), 1)]), transform=WING_FLIP)
        s.poly([(-R * 0.2, -R * 0.75), (R * 0.2, -R * 0.55), (R * 0.78, R * 0.22), (R * 0.15, R * 0.08), (-R * 0.32, -R * 0.2)], fill=grey(85), transform=WING_FLIP)
        for j in range(4):
            t = 0.2 + 0.17 * j
            x, y = lerp(-R * 0.2, R * 0.78, t), lerp(-R * 0.75, R * 0.22, t)
            s.poly([(x - 2, y + 2), (x + 2, y - 2), (x - R * 0.3 + 2, y + R * 0.3 - 2), (x - R * 0.3 - 2, y + R * 0.3 + 2)], fill=grey(60), transform=WING_FLIP)
        s.circle(-R * 0.3, R * 0.55, R * 0.2, fill=grey(50), transform=WING_FLIP)
        s.circle(-R * 0.3, R * 0.55, R * 0.13, fill=s.rad(-R * 0.33, R * 0.52, R * 0.16, [(0, WHITE, 1), (1, grey(130), 1)]), transform=WING_FLIP)
    else:            # turret ring
        s.path(ring_d(0, 0, R, R * 0.62), fill=s.lin(-R, -R, R, R, [(0, grey(225), 1), (1, grey(60), 1)]))
        for i in range(12):
            a = i * math.pi / 6
            c, sn = math.cos(a), math.sin(a)
            s.poly([(c * R * 0.66 - sn * 3, sn * R * 0.66 + c * 3), (c * R * 0.96 - sn * 4, sn * R * 0.96 + c * 4),
                    (c * R * 0.96 + sn * 4, sn * R * 0.96 - c * 4), (c * R * 0.66 + sn * 3, sn * R * 0.66 - c * 3)], fill=grey(90))
        s.circle(0, 0, R * 0.58, fill=grey(45))
        s.path(poly_d(star_pts(0, 0, 3, R * 0.52, R * 0.3)), fill=s.lin(0, -R * 0.5, 0, R * 0.5, [(0, grey(210), 1), (1, grey(100), 1)]))
        s.circle(0, 0, R * 0.18, fill=WHITE)
    s.write()


def piece(name, kind):
    s = Sprite(name, note='boss structure or piece picture (grey, tinted)')
    cw = CELLS[name][0]
    R = cw / 2 * 0.94
    shade = lambda: s.lin(-R, -R, R, R, [(0, grey(200), 1), (1, grey(60), 1)])
    if kind == 0:    # hexagon plate
        hx = [(math.cos(a) * R, math.sin(a) * R) for a in [i * math.pi / 3 + math.pi / 6 for i in range(6)]]
        s.poly(hx, fill=shade())
        s.poly([(x * 0.72, y * 0.72) for x, y in hx], fill=grey(105))
        s.poly([(x * 0.55, y * 0.55) for x, y in hx], fill=s.lin(R, R, -R, -R, [(0, grey(220), 1), (1, grey(120), 1)]))
        s.circle(0, 0, R * 0.2, fill=grey(50))
    elif kind == 1:  # square armour with rivets
        s.path(rrect_d(-R, -R, 2 * R, 2 * R, R * 0.25), fill=shade())
        s.path(rrect_d(-R * 0.72, -R * 0.72, 1.44 * R, 1.44 * R, R * 0.15), fill=grey(100))
        s.poly([(-R * 0.6, -R * 0.2), (R * 0.6, -R * 0.2), (R * 0.6, R * 0.2), (-R * 0.6, R * 0.2)], fill=grey(170))
        for x in (-1, 1):
            for y in (-1, 1):
                s.circle(x * R * 0.84, y * R * 0.84, R * 0.08, fill=grey(240))
    elif kind == 2:  # round joint
        s.circle(0, 0, R, fill=shade())
        s.path(ring_d(0, 0, R * 0.8, R * 0.64), fill=grey(60))
        s.circle(0, 0, R * 0.5, fill=s.rad(-R * 0.15, -R * 0.15, R * 0.55, [(0, WHITE, 1), (1, grey(110), 1)]))
        s.poly([(-R * 0.92, -R * 0.12), (R * 0.92, -R * 0.12), (R * 0.92, R * 0.12), (-R * 0.92, R * 0.12)], fill=grey(80))
    else:            # fin
        s.poly([(0, -R), (R * 0.9, R * 0.8), (0, R * 0.45), (-R * 0.9, R * 0.8)], fill=shade())
        s.poly([(0, -R * 0.6), (R * 0.5, R * 0.55), (0, R * 0.3)], fill=grey(95))
        s.poly([(0, -R * 0.6), (0, R * 0.3), (-R * 0.5, R * 0.55)], fill=grey(190))
    s.write()


def decoration(name, kind):
    s = Sprite(name, note='boss piece picture (grey, tinted)')
    R = 15
    # untinted metal fittings: mid greys, so the lit parts of the boss stay the brightest
    if kind == 0:    # vent grille
        s.path(rrect_d(-R, -R * 0.8, 2 * R, 1.6 * R, 4), fill=s.lin(0, -R, 0, R, [(0, grey(170), 1), (1, grey(65), 1)]))
        for j in range(5):
            y = -8 + j * 4
            s.path(rrect_d(-10, y - 1, 20, 2, 1), fill=grey(35))
    elif kind == 1:  # dome light
        s.circle(0, 0, R, fill=grey(70))
        s.circle(0, 0, R * 0.8, fill=s.rad(-4, -5, R * 0.9, [(0, WHITE, 1), (0.4, grey(200), 1), (1, grey(70), 1)]))
        s.ellipse(-3.5, -5, 3.5, 2.2, fill=WHITE, opacity='0.9')
    elif kind == 2:  # bolt ring
        s.path(ring_d(0, 0, R, R * 0.55), fill=s.lin(-R, -R, R, R, [(0, grey(175), 1), (1, grey(60), 1)]))
        for i in range(6):
            a = i * math.pi / 3
            s.circle(math.cos(a) * R * 0.78, math.sin(a) * R * 0.78, 1.8, fill=grey(40))
        s.poly(star_pts(0, 0, 6, R * 0.45, R * 0.39, 0), fill=grey(150))
    elif kind == 3:  # chevron plate
        s.poly([(0, -R), (R, -R * 0.2), (R, R * 0.7), (0, -R * 0.1 + 8), (-R, R * 0.7), (-R, -R * 0.2)],
               fill=s.lin(0, -R, 0, R, [(0, grey(180), 1), (1, grey(70), 1)]))
        s.poly([(0, -R * 0.45), (R * 0.7, 0), (R * 0.7, R * 0.35), (0, -R * 0.1), (-R * 0.7, R * 0.35), (-R * 0.7, 0)], fill=grey(70))
    elif kind == 4:  # cross brace
        s.path(rrect_d(-R, -4, 2 * R, 8, 2), fill=s.lin(0, -4, 0, 4, [(0, grey(220), 1), (1, grey(90), 1)]))
        s.path(rrect_d(-4, -R, 8, 2 * R, 2), fill=s.lin(-4, 0, 4, 0, [(0, grey(220), 1), (1, grey(90), 1)]))
        s.circle(0, 0, 6, fill=grey(60))
        s.circle(0, 0, 3.5, fill=WHITE)
    else:            # antenna diamond
        s.poly([(0, -R), (R * 0.62, 0), (0, R), (-R * 0.62, 0)], fill=s.lin(-R, -R, R, R, [(0, grey(180), 1), (1, grey(65), 1)]))
        s.poly([(0, -R * 0.6), (R * 0.35, 0), (0, R * 0.6), (-R * 0.35, 0)], fill=grey(60))
        s.circle(0, 0, 2.6, fill=WHITE)
    s.write()


# ---------- weapon parts (drawn in colour: they are not tinted) ----------

def weapon_base(s):
    s.path(rrect_d(-13, -9, 26, 24, 7), fill=s.lin(-13, -9, 13, 15, [(0, STEEL_L, 1), (0.5, STEEL, 1), (1, STEEL_D, 1)]))
    s.path(rrect_d(-10, -6, 20, 18, 5), fill=s.lin(0, -6, 0, 12, [(0, '#7888a0', 1), (1, '#303c50', 1)]))
    s.circle(-9, 11, 1.3, fill=WARM)
    s.circle(9, 11, 1.3, fill=WARM)


def barrel(s, x, w, y0, y1, col_top=STEEL_L):
    s.path(rrect_d(x - w / 2, y0, w, y1 - y0, min(w / 2, 1.5)), fill=s.lin(x - w / 2, 0, x + w / 2, 0,
           [(0, '#404c60', 1), (0.4, col_top, 1), (1, '#283040', 1)]))


def weapons():
    # VULCAN: twin rotary barrels
    s = Sprite('sys0_048', note='VULCAN weapon part: gun to local -y')
    weapon_base(s)
    for x in (-4, 4):
        barrel(s, x, 4, -16, -2)
        s.poly([(x - 2, -16), (x + 2, -16), (x + 2, -14), (x - 2, -14)], fill='#202838')
    s.path(rrect_d(-8, -6, 16, 5, 2), fill='#9aa8bc')
    s.circle(0, 4, 4, fill=s.rad(0, 4, 4, [(0, '#ffe0a0', 1), (0.5, WARM, 1), (1, '#802000', 1)]))
    s.write()
    # CANNON: one wide barrel with a muzzle brake
    s = Sprite('sys0_049', note='CANNON weapon part')
    weapon_base(s)
    barrel(s, 0, 8, -13, 0)
    s.path(rrect_d(-6, -16, 12, 5, 1.5), fill='#8898b0')
    s.poly([(-3, -16), (3, -16), (3, -15), (-3, -15)], fill='#101620')
    s.circle(0, 5, 4.5, fill=s.rad(0, 5, 4.5, [(0, '#fff0c0', 1), (0.5, HOT, 1), (1, '#a04000', 1)]))
    s.write()
    # BEAM: emitter prongs around a magenta lens
    s = Sprite('sys0_050', note='BEAM weapon part: emitter at (0, -16)')
    weapon_base(s)
    for sx in (-1, 1):
        s.poly([(sx * 3, -4), (sx * 9, -8), (sx * 7, -16), (sx * 4, -14)], fill=s.lin(0, -16, 0, -4, [(0, STEEL_L, 1), (1, STEEL_D, 1)]))
    s.circle(0, -8, 4.5, fill='#301028')
    s.circle(0, -8, 3.5, fill=s.rad(0, -8, 3.5, [(0, WHITE, 1), (0.4, PINK, 1), (1, '#a01070', 1)]))
    s.circle(0, 5, 3, fill=MAGENTA)
    s.write()
    # POD: a missile box with four tubes
    s = Sprite('sys0_051', note='POD weapon part: missile launcher')
    weapon_base(s)
    s.path(rrect_d(-10, -15, 20, 14, 2.5), fill=s.lin(-10, -15, 10, -1, [(0, STEEL_L, 1), (1, STEEL_D, 1)]))
    for x in (-5.5, -1.8, 1.8, 5.5):
        s.circle(x, -10, 1.6, fill='#101620')
        s.circle(x, -10, 0.9, fill=RED)
    s.poly([(-10, -5), (10, -5), (10, -4), (-10, -4)], fill='#283040')
    s.circle(0, 5, 3, fill=WARM)
    s.write()
    # SMASH: a spiked crusher head
    s = Sprite('sys0_052', note='SMASH weapon part: throws spiked pieces')
    weapon_base(s)
    s.path(sparkle_d(0, -6.5, 6, 9, 5), fill=s.lin(-8, -15, 8, 1, [(0, '#c8d4e4', 1), (1, '#3a4658', 1)]))
    s.circle(0, -6.5, 4.5, fill=s.rad(-1, -7.5, 5, [(0, '#ffe8b0', 1), (0.5, WARM, 1), (1, '#702000', 1)]))
    s.write()
    # BOMBER: a bay with a bomb waiting in it
    s = Sprite('sys0_053', note='BOMBER weapon part: drops a bomb')
    weapon_base(s)
    s.path(rrect_d(-9, -14, 18, 14, 5), fill='#1a2230')
    s.circle(0, -7, 5.5, fill=s.rad(-2, -9, 6, [(0, '#8894a8', 1), (1, '#20283a', 1)]))
    s.circle(0, -7, 1.5, fill=RED)
    for sx in (-1, 1):
        s.poly([(sx * 9, -14), (sx * 13, -10), (sx * 13, -3), (sx * 9, -4)], fill=STEEL)
    s.write()
    # NEEDLE: one long thin barrel
    s = Sprite('sys0_054', note='NEEDLE weapon part: long needle barrel')
    weapon_base(s)
    barrel(s, 0, 3, -16, 0)
    s.poly([(-1.5, -16), (0, -16.5), (1.5, -16)], fill=WHITE)
    for y in (-12, -8, -4):
        s.path(rrect_d(-3.5, y, 7, 1.6, 0.8), fill='#a8b4c8')
    s.circle(0, 5, 3.5, fill=s.rad(0, 5, 3.5, [(0, WHITE, 1), (0.5, PINK, 1), (1, '#801060', 1)]))
    s.write()


# ---------- enemy projectiles (warm and magenta, white cores) ----------

def bullets():
    s = Sprite('sys0_064', note='enemy bullet: magenta grain, white core')
    s.ellipse(0, 0, 5.6, 5.9, fill='#6a0848')
    s.path('M0 -5.6 Q4.6 -2 4.2 1 Q3.6 4.8 0 5 Q-3.6 4.8 -4.2 1 Q-4.6 -2 0 -5.6 Z', fill=MAGENTA)
    s.path('M0 -4 Q2.8 -1 2.6 1 Q2.2 3.4 0 3.5 Q-2.2 3.4 -2.6 1 Q-2.8 -1 0 -4 Z', fill=PINK)
    s.ellipse(0, 0.2, 1.5, 2.4, fill=WHITE)
    s.write()
    s = Sprite('sys0_065', note='enemy bullet: orange orb, white core')
    s.circle(0, 0, 6.8, fill='#702000')
    s.circle(0, 0, 5.8, fill=s.rad(0, 0, 5.8, [(0, WHITE, 1), (0.35, '#ffe070', 1), (0.75, WARM, 1), (1, '#e04000', 1)]))
    s.circle(0, 0, 2.2, fill=WHITE)
    s.write()
    s = Sprite('sys0_066', note='enemy bullet: red-violet needle, white core')
    s.path('M0 -8 Q2.8 -2 2.4 6 Q0 8.2 -2.4 6 Q-2.8 -2 0 -8 Z', fill='#5a0838')
    s.path('M0 -7 Q1.9 -2 1.6 5 Q0 6.8 -1.6 5 Q-1.9 -2 0 -7 Z', fill='#ff3070')
    s.path('M0 -5.6 Q0.8 -1 0.7 3.6 Q0 4.6 -0.7 3.6 Q-0.8 -1 0 -5.6 Z', fill=WHITE)
    s.write()
    s = Sprite('sys0_067', note='BOMBER bomb: heavy sphere with a warning light')
    for sx in (-1, 1):
        s.poly([(sx * 2, 4), (sx * 7.5, 7.5), (sx * 6, 1)], fill=STEEL)
    s.circle(0, 0, 7, fill=s.rad(-2.5, -2.5, 8, [(0, '#a8b4c8', 1), (0.6, '#4a5668', 1), (1, '#1a2230', 1)]))
    s.path(ring_d(0, 0, 7, 5.8), fill='#202838')
    s.circle(0, 0, 2.4, fill=s.rad(0, 0, 2.4, [(0, WHITE, 1), (0.5, '#ff6040', 1), (1, '#a01000', 1)]))
    s.write()
    s = Sprite('sys0_072', note='POD homing missile: nose to local -y')
    for sx in (-1, 1):
        s.poly([(sx * 2, 3), (sx * 5.6, 8), (sx * 5.6, 9.5), (sx * 2, 8)], fill=RED)
    s.path('M0 -10 Q2.6 -6 2.4 -2 L2.4 8 L-2.4 8 L-2.4 -2 Q-2.6 -6 0 -10 Z',
           fill=s.lin(-2.4, 0, 2.4, 0, [(0, '#8894a8', 1), (0.4, '#f0f4fa', 1), (1, '#5a6678', 1)]))
    s.path('M0 -10 Q2.3 -6.5 2.3 -4.5 L-2.3 -4.5 Q-2.3 -6.5 0 -10 Z', fill=RED)
    s.ellipse(0, 9.2, 1.8, 1.2, fill=s.rad(0, 9.2, 1.8, [(0, WHITE, 1), (1, HOT, 1)]))
    s.write()
    s = Sprite('sys0_073', note='smoke puff: soft grey cloud (normal blend)')
    s.path(blob_d(0, 0, 10.5, 7, 0.15, 73), fill=s.rad(0, 0, 12, [(0, grey(230), 1), (0.7, grey(170), 0.85), (1, grey(120), 0.5)]))
    s.path(blob_d(-2, -2, 6, 6, 0.2, 74), fill=grey(245), opacity='0.7')
    s.write()


# ---------- additive effects (drawn on black) ----------

def glow_disc(s, r, core='#ffffff', mid='#80c0ff', edge='#000000'):
    s.circle(0, 0, r, fill=s.rad(0, 0, r, [(0, core, 1), (0.35, mid, 1), (1, edge, 1)]))


def effects():
    s = Sprite('add0_001', mark=True, note='generic particle: additive soft star')
    glow_disc(s, 7.8, WHITE, '#a0a0a0')
    s.path(sparkle_d(0, 0, 4, 7.5, 1.2), fill=s.rad(0, 0, 7.5, [(0, WHITE, 1), (1, '#303030', 1)]))
    s.write()
    muzzle('add0_008', 0)
    muzzle('add0_009', 1)

    s = Sprite('add0_016', mark=True, note='beam head: additive magenta flare at the gun mouth')
    s.circle(0, 0, 23.5, fill=s.rad(0, 0, 23.5, [(0, '#ff60d0', 1), (0.5, '#701060', 1), (1, BLACK, 1)]))
    s.path(sparkle_d(0, 0, 4, 23, 3, -math.pi / 2), fill=s.rad(0, 0, 23, [(0, WHITE, 1), (0.5, '#ff70d8', 1), (1, BLACK, 1)]))
    s.path(sparkle_d(0, 0, 4, 13, 2.5, -math.pi / 4), fill=s.rad(0, 0, 13, [(0, WHITE, 1), (1, '#601050', 1)]))
    s.circle(0, 0, 6, fill=s.rad(0, 0, 6, [(0, WHITE, 1), (1, '#ffb0ec', 1)]))
    s.write()

    # Beam segments: the same beam at growing widths; ends fade over the 6
    # units by which neighbouring segments (42 apart) overlap.
    widths = {17: 16, 18: 24, 19: 32, 20: 40}
    for p, cw in widths.items():
        name = 'add0_%03d' % p
        s = Sprite(name, mark=True, note='beam segment: additive, lethal; segments 42 apart')
        half = cw / 2
        def band(w, c_mid, c_edge):
            return s.lin(0, -24, 0, 24, [(0, c_edge, 1), (0.125, c_mid, 1), (0.875, c_mid, 1), (1, c_edge, 1)])
        if p == 17:
            s.path(rrect_d(-half * 0.9, -24, half * 1.8, 48, 1), fill=band(0, '#4a0838', BLACK))
            s.path(rrect_d(-1.6, -24, 3.2, 48, 1), fill=band(0, '#ff60d0', BLACK))
            s.path(rrect_d(-0.6, -24, 1.2, 48, 0.6), fill=band(0, WHITE, BLACK))
        else:
            s.path(rrect_d(-half, -24, cw, 48, 0), fill=band(0, '#24041c', BLACK))
            s.path(rrect_d(-half * 0.86, -24, cw * 0.86, 48, 0), fill=band(0, '#580a46', BLACK))
            s.path(rrect_d(-half * 0.7, -24, cw * 0.7, 48, 0), fill=band(0, '#b01884', BLACK))
            s.path(rrect_d(-half * 0.46, -24, cw * 0.46, 48, 0), fill=band(0, '#ff80e0', BLACK))
            s.path(rrect_d(-half * 0.22, -24, cw * 0.22, 48, 0), fill=band(0, WHITE, BLACK))
        s.write()

    s = Sprite('add0_024', mark=True, note='missile exhaust puff: additive white glow (tint cools it)')
    s.path(blob_d(0, 0, 7, 6, 0.12, 24), fill=s.rad(0, 0, 8, [(0, WHITE, 1), (0.5, '#909090', 1), (1, BLACK, 1)]))
    s.write()

    s = Sprite('add0_025', compose='max', mark=True, note='SMASH piece: additive spiked shard, maximum of layers')
    s.poly(star_pts(0, 0, 5, 7.8, 3.4, -math.pi / 2), fill='#c03000')
    s.poly(star_pts(0, 0, 5, 5.6, 2.6, -math.pi / 2 + 0.3), fill=WARM)
    s.poly(star_pts(0, 0, 5, 3.6, 1.8, -math.pi / 2 + 0.6), fill='#ffe080')
    s.circle(0, 0, 1.7, fill=WHITE)
    s.write()

    s = Sprite('add0_026', mark=True, note='beam end picture: the broken beam fading out')
    for j, y in enumerate(range(-22, 22, 8)):
        w = 5 - (j % 2) * 2
        s.path(rrect_d(-w / 2, y, w, 5, 1.5), fill=s.lin(0, y, 0, y + 5, [(0, '#601050', 1), (0.5, '#ff70d8', 1), (1, '#601050', 1)]))
    s.path(rrect_d(-0.6, -23, 1.2, 46, 0.6), fill='#a03080')
    s.write()

    s = Sprite('add0_027', mark=True, note='flare: radial glow modulated by fractal noise (seed 7)')
    s.el('circle', {'cx': '0', 'cy': '0', 'r': '31.5',
                    'fill': s.rad(0, 0, 31.5, [(0, WHITE, 1), (0.3, '#c8c8c8', 1), (0.7, '#3c3c3c', 1), (1, BLACK, 1)]),
                    'qn_noise': '0.045 3 7 2.6', 'qn_noise-origin': '32 32'})
    s.write()

    s = Sprite('add0_028', mark=True, note='trail particle: additive small glint')
    s.path(sparkle_d(0, 0, 4, 7.5, 2.2, -math.pi / 2), fill=s.rad(0, 0, 7.5, [(0, WHITE, 1), (0.5, '#707070', 1), (1, BLACK, 1)]))
    s.circle(0, 0, 2.2, fill=WHITE)
    s.write()


# ---------- title, banner and logo ----------

def logo_halves():
    # The two halves meet at their common origin: logo_a above, logo_b below.
    for name, sy in (('etc0_001', -1), ('etc0_002', 1)):
        s = Sprite(name, note='title logo half: wing emblem (%s the origin)' % ('above' if sy < 0 else 'below'))
        Y = lambda y: sy * y
        wing = [(-158, Y(6)), (-120, Y(44)), (-40, Y(62)), (0, Y(30)), (40, Y(62)), (120, Y(44)), (158, Y(6)),
                (150, Y(2)), (0, Y(2)), (-150, Y(2))]
        s.poly(wing, fill=s.lin(0, Y(2), 0, Y(62), [(0, WHITE, 1), (0.5, '#c8dcf0', 1), (1, '#6888b0', 1)]))
        inner = [(-140, Y(8)), (-112, Y(36)), (-44, Y(50)), (-10, Y(22)), (-10, Y(8))]
        s.poly(inner, fill='#203858')
        s.poly([(-x, y) for x, y in inner], fill='#203858')
        for k in range(5):
            x0 = -132 + k * 22
            s.poly([(x0, Y(12)), (x0 + 14, Y(12)), (x0 + 22 + k * 2, Y(26 + k * 3)), (x0 + 8 + k * 2, Y(26 + k * 3))], fill='#5aa8e8')
            s.poly([(-x0, Y(12)), (-x0 - 14, Y(12)), (-x0 - 22 - k * 2, Y(26 + k * 3)), (-x0 - 8 - k * 2, Y(26 + k * 3))], fill='#5aa8e8')
        s.poly([(-160, Y(0)), (160, Y(0)), (156, Y(3)), (-156, Y(3))], fill=WHITE)
        s.poly([(0, Y(6)), (8, Y(14)), (0, Y(24)), (-8, Y(14))], fill='#3ee6ff')
        s.write()


def warning_stripes():
    s = Sprite('etc0_extra00', cell=(256, 48, 0, 2), note='warning stripes of the boss banner: a seamless 256-unit tile')
    s.poly([(0, -2), (256, -2), (256, 2), (0, 2)], fill=WHITE)
    s.poly([(0, 42), (256, 42), (256, 46), (0, 46)], fill=WHITE)
    # diagonal bars, 32 apart, cut to the tile so that it repeats seamlessly
    for k in range(-1, 9):
        x = k * 32
        bar = [(x, 40), (x + 16, 40), (x + 16 + 36, 4), (x + 36, 4)]
        clipped = clip_x(bar, 0, 256)
        if len(clipped) >= 3:
            s.poly(clipped, fill=grey(235))
    s.write()


def clip_x(poly, x0, x1):
    def clip(ps, keep, inter):
        out = []
        for i in range(len(ps)):
            a, b = ps[i], ps[(i + 1) % len(ps)]
            ka, kb = keep(a), keep(b)
            if ka:
                out.append(a)
            if ka != kb:
                out.append(inter(a, b))
        return out
    def at(xc):
        return lambda a, b: (xc, a[1] + (b[1] - a[1]) * (xc - a[0]) / (b[0] - a[0]))
    ps = clip(poly, lambda p: p[0] >= x0, at(x0))
    if ps:
        ps = clip(ps, lambda p: p[0] <= x1, at(x1))
    return ps


def boss_picture():
    s = Sprite('etc1_001', note='boss picture of the boss banner (grey, tinted)')
    R = 92
    s.path(ring_d(0, 0, R, R - 4), fill=grey(120))
    hx = [(math.cos(a) * 80, math.sin(a) * 80) for a in [i * math.pi / 3 + math.pi / 6 for i in range(6)]]
    s.path(poly_d(hx) + ' ' + poly_d([(x * 0.93, y * 0.93) for x, y in hx], reverse=True), fill=grey(90))
    # arms
    for sx in (-1, 1):
        s.poly([(sx * 14, -36), (sx * 70, -60), (sx * 82, -40), (sx * 40, -10), (sx * 40, 30), (sx * 70, 56),
                (sx * 58, 70), (sx * 14, 44)], fill=s.lin(sx * 14, -60, sx * 82, 70, [(0, grey(210), 1), (1, grey(80), 1)]))
        s.poly([(sx * 24, -30), (sx * 64, -48), (sx * 70, -40), (sx * 32, -16)], fill=grey(60))
        s.poly([(sx * 26, 32), (sx * 56, 56), (sx * 50, 62), (sx * 24, 42)], fill=grey(60))
        s.circle(sx * 74, -50, 9, fill=grey(50))
        s.circle(sx * 74, -50, 6, fill=s.rad(sx * 72, -52, 7, [(0, WHITE, 1), (1, grey(130), 1)]))
        s.circle(sx * 62, 62, 7, fill=grey(50))
        s.circle(sx * 62, 62, 4.5, fill=grey(200))
    spine = mirror([(0, -70), (-10, -60), (-16, -40), (-16, 50), (-10, 66), (0, 74)])
    s.poly(spine, fill=s.lin(-16, 0, 16, 0, [(0, grey(90), 1), (0.4, grey(240), 1), (1, grey(70), 1)]))
    for y in (-52, -20, 24, 50):
        s.poly([(-15, y), (15, y), (13, y + 3), (-13, y + 3)], fill=grey(60))
    s.circle(0, 0, 16, fill=grey(45))
    s.circle(0, 0, 12, fill=s.rad(-3, -3, 13, [(0, WHITE, 1), (0.5, grey(200), 1), (1, grey(90), 1)]))
    s.circle(0, 0, 4, fill=WHITE)
    s.write()


def character():
    # The opening logo's character, baked into the pack's one bitmap sprite.
    s = Sprite('etc2_001_character', cell=(55, 112, 160, 56), bitmap=(-160, -56, 55, 112),
               note='character of the opening logo: a pilot in flight suit, baked to a 55 x 112 bitmap')
    cx = -132.5
    X = lambda x: cx + x
    # legs and boots
    s.poly([(X(-12), 10), (X(-2), 10), (X(-3), 44), (X(-5), 48), (X(-13), 48), (X(-12), 44)], fill=s.lin(X(-12), 10, X(-2), 48, [(0, '#3a5a90', 1), (1, '#1a2a50', 1)]))
    s.poly([(X(2), 10), (X(12), 10), (X(12), 44), (X(13), 48), (X(5), 48), (X(3), 44)], fill=s.lin(X(2), 10, X(12), 48, [(0, '#4a6aa0', 1), (1, '#1a2a50', 1)]))
    s.path(rrect_d(X(-15), 44, 13, 10, 3), fill='#e8f0f8')
    s.path(rrect_d(X(2), 44, 13, 10, 3), fill='#e8f0f8')
    # torso
    s.path('M%s -22 Q%s -26 %s -22 L%s 12 L%s 12 Z' % (f(X(-14)), f(X(0)), f(X(14)), f(X(13)), f(X(-13))),
           fill=s.lin(X(-14), -24, X(14), 12, [(0, '#f4f8ff', 1), (0.55, '#a8c8f0', 1), (1, '#5078b8', 1)]))
    s.poly([(X(-2), -22), (X(2), -22), (X(1.5), 10), (X(-1.5), 10)], fill='#2a4a88')
    s.path(rrect_d(X(-14), 4, 28, 5, 2), fill='#203050')
    s.circle(X(0), 6.5, 2.2, fill='#3ee6ff')
    s.poly([(X(-12), -16), (X(-6), -16), (X(-6), -10), (X(-12), -10)], fill='#3ee6ff', opacity='0.8')
    # arms
    s.path('M%s -20 L%s -18 L%s 8 L%s 10 Z' % (f(X(-14)), f(X(-20)), f(X(-22)), f(X(-16))), fill='#c8dcf4')
    s.path('M%s -20 L%s -18 L%s 6 L%s 9 Z' % (f(X(14)), f(X(20)), f(X(23)), f(X(17))), fill='#8aaee0')
    s.circle(X(-19), 10, 3.2, fill='#e8f0f8')
    s.circle(X(20), 9, 3.2, fill='#e8f0f8')
    # helmet with visor; hair streaming behind
    # scarf streaming from the neck
    s.path('M%s -26 Q%s -31 %s -27 Q%s -24 %s -17 Q%s -21 %s -21 Z' % (f(X(-7)), f(X(12)), f(X(26)), f(X(19)), f(X(25)), f(X(12)), f(X(-6))),
           fill=s.lin(X(-7), -26, X(26), -18, [(0, '#ffb060', 1), (1, '#e05a10', 1)]))
    s.circle(X(0), -36, 12, fill=s.rad(X(-4), -40, 14, [(0, WHITE, 1), (0.6, '#d8e4f4', 1), (1, '#7890b8', 1)]))
    s.path('M%s -38 Q%s -44 %s -38 Q%s -29 %s -29 Q%s -29 %s -38 Z' % (f(X(-9)), f(X(0)), f(X(9)), f(X(8)), f(X(0)), f(X(-8)), f(X(-9))),
           fill=s.lin(X(-9), -42, X(9), -29, [(0, '#6ef0ff', 1), (1, '#0a3a70', 1)]))
    s.ellipse(X(-4), -38, 2.6, 1.4, fill=WHITE, opacity='0.85')
    s.write()


def opening_logo():
    s = Sprite('etc2_logo', note='opening logo: split at x = 96; the character stands over its left end')
    # the plate behind the character and the title
    s.path('M-160 -50 L90 -50 L90 50 L-160 50 Z', fill=s.lin(-160, 0, 90, 0, [(0, '#102848', 1), (1, '#081020', 1)]))
    s.poly([(-160, -52), (92, -52), (92, -49), (-160, -49)], fill='#3ee6ff')
    s.poly([(-160, 49), (92, 49), (92, 52), (-160, 52)], fill='#3ee6ff')
    s.text(-8, 10, 'QUENVAR', 33, fill=s.lin(0, -22, 0, 14, [(0, WHITE, 1), (1, '#9ac8f0', 1)]), font='sans-bold', anchor='middle', letter_spacing='1')
    s.text(-8, 36, 'SHOOTING  STAGE  BATTLE', 9, fill='#7ab0e0', font='sans-bold', anchor='middle', letter_spacing='1.5')
    s.poly([(-100, 18), (86, 18), (86, 20), (-100, 20)], fill='#3ee6ff', opacity='0.7')
    # the right part: a plus in a hexagon
    hx = [(128 + math.cos(a) * 30, math.sin(a) * 30) for a in [i * math.pi / 3 + math.pi / 6 for i in range(6)]]
    s.path(poly_d(hx) + ' ' + poly_d([(128 + (x - 128) * 0.84, y * 0.84) for x, y in hx], reverse=True), fill='#3ee6ff')
    s.poly([(122, -20), (134, -20), (134, -6), (148, -6), (148, 6), (134, 6), (134, 20), (122, 20), (122, 6), (108, 6), (108, -6), (122, -6)],
           fill=s.lin(108, -20, 148, 20, [(0, WHITE, 1), (1, '#9ac8f0', 1)]))
    s.write()


def weapon_icons():
    names = ['VULCAN', 'CANNON', 'BEAM', 'POD', 'SMASH', 'BOMBER', 'NEEDLE']
    s = Sprite('etc2_extra00', cell=(160, 120, 0, 1), note='special-weapon icons of the boss banner (grey, tinted)')
    for i, n in enumerate(names):
        c, r = (0, i) if i < 5 else (1, i - 5)
        x, y = 80 * c, 24 * r - 1
        s.path(rrect_d(x + 1, y + 1, 78, 22, 3) + ' ' + poly_d([(x + 3, y + 3), (x + 77, y + 3), (x + 77, y + 21), (x + 3, y + 21)], reverse=True), fill=grey(200))
        s.path(rrect_d(x + 4, y + 4, 16, 16, 2), fill=grey(90))
        icon(s, i, x + 12, y + 12)
        s.text(x + 24, y + 16.5, n, 11, fill=WHITE, font='mono-bold')
    s.write()


def icon(s, i, cx, cy):
    if i == 0:
        for dx in (-3, 0, 3):
            s.poly([(cx + dx - 1, cy - 6), (cx + dx + 1, cy - 6), (cx + dx + 1, cy + 6), (cx + dx - 1, cy + 6)], fill=WHITE)
    elif i == 1:
        s.circle(cx, cy, 5.5, fill=WHITE)
        s.circle(cx, cy, 2.5, fill=grey(90))
    elif i == 2:
        s.poly([(cx - 1.5, cy - 7), (cx + 1.5, cy - 7), (cx + 1.5, cy + 7), (cx - 1.5, cy + 7)], fill=WHITE)
        s.poly([(cx - 5, cy - 2), (cx + 5, cy - 2), (cx + 5, cy + 2), (cx - 5, cy + 2)], fill=grey(220))
    elif i == 3:
        for dx in (-3, 3):
            s.poly([(cx + dx, cy - 7), (cx + dx + 2, cy - 3), (cx + dx + 2, cy + 6), (cx + dx - 2, cy + 6), (cx + dx - 2, cy - 3)], fill=WHITE)
    elif i == 4:
        s.poly(star_pts(cx, cy, 5, 7, 3), fill=WHITE)
    elif i == 5:
        s.circle(cx, cy + 1, 5, fill=WHITE)
        s.poly([(cx - 1, cy - 7), (cx + 1, cy - 7), (cx + 1, cy - 3), (cx - 1, cy - 3)], fill=WHITE)
    else:
        s.poly([(cx, cy - 7.5), (cx + 1.5, cy + 6), (cx - 1.5, cy + 6)], fill=WHITE)
        s.poly([(cx - 5, cy - 4), (cx - 3.8, cy + 4), (cx - 6.2, cy + 4)], fill=grey(200))
        s.poly([(cx + 5, cy - 4), (cx + 6.2, cy + 4), (cx + 3.8, cy + 4)], fill=grey(200))


def glyph_strips():
    # Three seamless 128 x 16 bands (grey: tinted green where drawn).
    s = Sprite('font/strip/000', cell=(128, 16, 0, 0), note='result band: chevrons between rails')
    s.poly([(0, 0), (128, 0), (128, 1.5), (0, 1.5)], fill=grey(230))
    s.poly([(0, 14.5), (128, 14.5), (128, 16), (0, 16)], fill=grey(230))
    for k in range(8):
        x = k * 16 + 3
        s.poly([(x, 3.5), (x + 5, 3.5), (x + 10, 8), (x + 5, 12.5), (x, 12.5), (x + 5, 8)], fill=WHITE)
    s.write()
    s = Sprite('font/strip/001', cell=(128, 16, 0, 0), note='options band: dashed rail with blocks')
    s.poly([(0, 7), (128, 7), (128, 9), (0, 9)], fill=grey(150))
    for k in range(4):
        x = k * 32
        s.path(rrect_d(x + 2, 3, 20, 10, 2), fill=grey(235))
        s.poly([(x + 25, 5), (x + 29, 5), (x + 29, 11), (x + 25, 11)], fill=grey(200))
    s.write()
    s = Sprite('font/strip/002', cell=(128, 16, 0, 0), note='name entry band: slashes between rails')
    s.poly([(0, 0), (128, 0), (128, 2), (0, 2)], fill=WHITE)
    s.poly([(0, 14), (128, 14), (128, 16), (0, 16)], fill=WHITE)
    for k in range(-1, 16):
        x = k * 8
        c = clip_x([(x, 12), (x + 3, 12), (x + 8, 4), (x + 5, 4)], 0, 128)
        if len(c) >= 3:
            s.poly(c, fill=grey(200))
    s.write()


def extra():
    s = Sprite('sys0_extra00', cell=(32, 32, 16, 16), note='spare system sprite: a targeting reticle')
    s.path(ring_d(0, 0, 14, 12.5), fill=PALE)
    for i in range(4):
        a = i * math.pi / 2
        c, sn = math.cos(a), math.sin(a)
        s.poly([(c * 9 - sn * 1, sn * 9 + c * 1), (c * 15.5 - sn * 1, sn * 15.5 + c * 1), (c * 15.5 + sn * 1, sn * 15.5 - c * 1), (c * 9 + sn * 1, sn * 9 - c * 1)], fill=WHITE)
    s.circle(0, 0, 2, fill=CYAN)
    s.write()


# ---------- the ten built-in shapes (exact points; cooked like canvas shapes) ----------

SHAPES = [
    ('hexagon', 'line-strip', 0.25, [(0, -2), (1.732051, -1), (1.732051, 1), (0, 2), (-1.732051, 1), (-1.732051, -1), (0, -2)]),
    ('menu_cursor', 'line-list', 1, [(0, -24), (-8, -16), (0, -24), (8, -16), (0, 24), (-8, 16), (0, 24), (8, 16)]),
    ('title_line', 'line-strip', 1, [(-20, 20), (0, 0), (360, 0)]),
    ('weapon_bar', 'triangle-strip', 1, [(0, 2), (64, 2), (0, 12), (64, 12)]),
    ('backdrop', 'triangle-strip', 1, [(-320, -59), (320, -59), (-320, 60), (320, 60)]),
    ('name_cursor', 'line-list', 1, [(0, 18), (16, 18)]),
    ('char_cursor', 'triangle-strip', 1, [(0, 0), (8, 0), (0, 8), (8, 8)]),
    ('shockwave', 'triangle-strip', 1, [(-18, -960), (18, -960), (-2, 0)]),
    ('grid_line', 'line-list', 1, [(-480, 0), (480, 0)]),
    ('screen', 'triangle-strip', 1, [(0, 0), (640, 0), (0, 480), (640, 480)]),
]


def shapes():
    for name, topo, hw, ps in SHAPES:
        s = Sprite('shape/' + name, cell=(0, 0, 0, 0), note='built-in shape %s (%s): its exact points' % (name, topo))
        if topo == 'line-list':
            d = ' '.join('M%s %s L%s %s' % (fmt_exact(ps[i][0]), fmt_exact(ps[i][1]), fmt_exact(ps[i + 1][0]), fmt_exact(ps[i + 1][1]))
                         for i in range(0, len(ps), 2))
        else:
            d = 'M' + ' L'.join('%s %s' % (fmt_exact(x), fmt_exact(y)) for x, y in ps)
        s.el('path', {'d': d, 'fill': WHITE, 'qn_topology': topo, 'qn_half-width': f(hw)})
        s.write()


def fmt_exact(v):
    return repr(v) if isinstance(v, float) else str(v)


def main():
    player_ship()
    player_shot()
    shard()
    explosions()
    sparks()
    core_decoration()
    weapons()
    bullets()
    boss_core()
    for k, n in enumerate(('enm0_002', 'enm0_003', 'enm0_004')):
        structure(n, k)
    for k, n in enumerate(('enm0_016', 'enm0_017', 'enm0_018', 'enm0_019')):
        piece(n, k)
    for k, n in enumerate(('enm0_020', 'enm0_021', 'enm0_022', 'enm0_023', 'enm0_024', 'enm0_025')):
        decoration(n, k)
    effects()
    logo_halves()
    warning_stripes()
    boss_picture()
    character()
    opening_logo()
    weapon_icons()
    glyph_strips()
    extra()
    shapes()


if __name__ == '__main__':
    main()
