"""Models with numpy the screen in the middle of slide transitions and of a
group's picture entry effects, from the two pictures they start from, and
compares the frames the page tests wrote.

  transition_frames.py DIR

DIR/frames.txt lists one frame a line:

  slide CODE W H N FRAME          the window after N frames of a transition
                                  of a W x H slide at the default speed on
                                  a clock that moves only while the
                                  transition waits (old.ppm, new.ppm)
  effect CODE STEPS X Y W H J FRAME BEFORE DRAWN
                                  the screen after J frames of an entry
                                  effect of STEPS frames on the group's box
                                  (X, Y, W, H) in pixels: BEFORE is the
                                  picture before the group was drawn, DRAWN
                                  with it

CODE is hexadecimal. The screen starts as the old picture (BEFORE); every
rectangle a frame shows is copied there from the working picture, which
the transition composes as its tables say. Fade and news flash draw on the
screen themselves: fade's frame is the new page times the frame's share
over black (within one level); news flash's turned page must show the new
picture's blue inside its turned box and leave the old picture untouched
outside every box drawn so far. The circle's frame is the new picture
inside the ellipse and the old outside, the pixels within 1.5 of the
ellipse's edge taken either way.
"""
import math
import os
import sys

import numpy as np

from render_page_cairo import read_ppm, rnd as nearest
from render_tables import DITHER, rows_of


def f32(v):
    return float(np.float32(v))


def progress(steps, frames):
    """The steps due at each frame when every wait moves the clock by the
    wait asked for (speed 0: 0.5 s)."""
    delay = 500.0 / steps
    wait = max(1, math.ceil(delay))
    f, out = 0.0, []
    for _ in range(frames):
        f += wait / delay
        out.append(f)
    return out


class Page:
    """The working picture and the screen as the page keeps them."""

    def __init__(self, old):
        self.old = old
        self.work = old.copy()
        self.screen = old.copy()

    def blit(self, x, y, cx, cy, src, sx, sy):
        """Copies src's (sx, sy, cx, cy) to the working picture at (x, y),
        clipped to both pictures."""
        H, W = self.work.shape[:2]
        for _ in range(2):
            if x < 0:
                sx, cx, x = sx - x, cx + x, 0
            if sx < 0:
                x, cx, sx = x - sx, cx + sx, 0
            if y < 0:
                sy, cy, y = sy - y, cy + y, 0
            if sy < 0:
                y, cy, sy = y - sy, cy + sy, 0
        cx = min(cx, W - x, src.shape[1] - sx)
        cy = min(cy, H - y, src.shape[0] - sy)
        if cx > 0 and cy > 0:
            self.work[y:y + cy, x:x + cx] = src[sy:sy + cy, sx:sx + cx]

    def show(self, x, y, cx, cy, flags=0):
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + cx, self.work.shape[1]), min(y + cy, self.work.shape[0])
        if x1 > x0 and y1 > y0:
            self.screen[y0:y1, x0:x1] = self.work[y0:y1, x0:x1]
            if flags & 1:
                self.work[y0:y1, x0:x1] = self.old[y0:y1, x0:x1]


def wipe(p, new, code, w, h, fs):
    p.blit(0, 0, w, h, new, 0, 0)
    horizontal = code in (0x0B01, 0x0B03)
    extent = w if horizontal else h
    unit = nearest(extent / 50.0) + 1
    x = w if code == 0x0B01 else 0
    y = h if code == 0x0B02 else 0
    last = 0.0
    for f in fs:
        n = min(int(unit * (f - last) + 1), extent)
        last = f
        if code == 0x0B01:
            n = x + 1 if n > x else n
            x -= n
            p.show(x, 0, n, h + 1)
        elif code == 0x0B02:
            n = y + 1 if n > y else n
            y -= n
            p.show(0, y, w + 1, n)
        elif code == 0x0B03:
            n = w + 1 - x if x + n > w else n
            p.show(x, 0, n, h + 1)
            x += n
        else:
            n = h + 1 - y if y + n > h else n
            p.show(0, y, w + 1, n)
            y += n


def split(p, new, code, w, h, fs):
    p.blit(0, 0, w, h, new, 0, 0)
    half_w, half_h = w >> 1, h >> 1
    vertical = code in (0x0E03, 0x0E04)
    unit = nearest((w if vertical else h) / 52.0) + 1
    half = half_w if vertical else half_h
    a = half if code in (0x0E01, 0x0E03) else 0
    b = a if code in (0x0E01, 0x0E03) else (w if vertical else h)
    last = 0.0
    for f in fs:
        n = int(unit * (f - last) + 1)
        last = f
        if n > half + 1:
            n = half + 2
        band = (lambda s, n: p.show(s, 0, n, h + 1)) if vertical else (lambda s, n: p.show(0, s, w + 1, n))
        far = w if vertical else h
        if code in (0x0E01, 0x0E03):
            if b + n > far:
                n = far + 1 - b
            a -= n
            band(a, n)
            band(b, n)
            b += n
        else:
            if a + n > half + 1:
                n = half + 2 - a
            band(a, n)
            b -= n
            a += n
            band(b, n)


def box(p, new, code, w, h, fs):
    p.blit(0, 0, w, h, new, 0, 0)
    half_w, half_h = w >> 1, h >> 1
    last = 0.0
    if code == 0x0C01:
        unit_w, unit_h = int(half_w / 28) + 1, int(half_h / 28) + 1
        l, t, r, b = half_w, half_h, half_w, half_h
        for f in fs:
            d, last = f - last, f
            nh = int(unit_h * d + 1)
            nh = half_h + 1 if nh > half_h else nh
            nh = t + 1 if nh > t else nh
            nw = int(unit_w * d + 1)
            nw = half_w + 1 if nw > half_w else nw
            nw = l + 1 if nw > l else nw
            l, t, r, b = l - nw, t - nh, r + nw, b + nh
            p.show(l, t, r - l, b - t)
        return
    unit_w, unit_h = int(w / 56) + 1, int(h / 56) + 1
    xl, xr, yt, yb = 0, w, 0, h
    for f in fs:
        d, last = f - last, f
        nh = int(unit_h * d + 1)
        nh = half_h + 1 if nh > half_h else nh
        nh = half_h + 1 - yt if yt + nh > half_h else nh
        nw = int(unit_w * d + 1)
        nw = half_w + 1 if nw > half_w else nw
        nw = half_w + 1 - xl if xl + nw > half_w else nw
        p.show(xl, 0, nw, h)
        xl += nw - 1
        xr -= nw
        p.show(xr - 1, 0, nw, h)
        p.show(0, yt, w, nh)
        yt += nh - 1
        yb -= nh
        p.show(0, yb - 1, w, nh)


# Per axis: 1 enters from the far side, 2 from the near side, 0 still.
COVER_X = [1, 0, 2, 0, 1, 2, 1, 2]
COVER_Y = [0, 1, 0, 2, 1, 1, 2, 2]


def cover(p, new, code, w, h, fs):
    i = code - 0x0501
    step_x, step_y = f32(np.float32(w) / np.float32(22)), f32(np.float32(h) / np.float32(22))

    def span(mode, k, step, ext, final):
        if mode == 1:
            x = 0 if final else nearest(k * step)
            return x, ext - x, 0
        if mode == 2:
            c = ext if final else nearest(ext - k * step)
            return 0, c, ext - c
        return 0, ext, 0

    for f in fs:
        final, k = f >= 21, 22 - f - 1
        x, cx, sx = span(COVER_X[i], k, step_x, w, final)
        y, cy, sy = span(COVER_Y[i], k, step_y, h, final)
        p.blit(x, y, cx, cy, new, sx, sy)
        p.show(x, y, cx, cy)


def uncover(p, new, code, w, h, fs):
    old = p.work[:h, :w].copy()
    push = code >= 0x0F0C
    step_x, step_y = f32(np.float32(w) / np.float32(15)), f32(np.float32(h) / np.float32(15))
    for f in fs:
        cx = 1 if f >= 14 else nearest((15 - f - 1) * step_x)
        cy = 1 if f >= 14 else nearest((15 - f - 1) * step_y)
        rw, rh = w - cx, h - cy
        # The old page's part and the new page's, each shown putting the old
        # page back into the working picture.
        parts = {
            0x0801: ((0, 0, cx, h, w - cx, 0), (cx, 0, rw, h, cx, 0)),
            0x0F0D: ((0, 0, cx, h, w - cx, 0), (cx, 0, rw, h, 0, 0)),
            0x0802: ((0, 0, w, cy, 0, h - cy), (0, cy, w, rh, 0, cy)),
            0x0F0F: ((0, 0, w, cy, 0, h - cy), (0, cy, w, rh, 0, 0)),
            0x0803: ((w - cx, 0, cx, h, 0, 0), (0, 0, rw, h, 0, 0)),
            0x0F0E: ((w - cx, 0, cx, h, 0, 0), (0, 0, rw, h, w - rw, 0)),
            0x0804: ((0, h - cy, w, cy, 0, 0), (0, 0, w, rh, 0, 0)),
            0x0F0C: ((0, h - cy, w, cy, 0, 0), (0, 0, w, rh, 0, h - rh)),
        }
        if code in parts:
            (ox, oy, ow, oh, osx, osy), (nx, ny, nw, nh, nsx, nsy) = parts[code]
            p.blit(ox, oy, ow, oh, old, osx, osy)
            p.show(ox, oy, ow, oh, 1)
            p.blit(nx, ny, nw, nh, new, nsx, nsy)
            p.show(nx, ny, nw, nh, 1)
            continue
        right, bottom = code in (0x0806, 0x0808), code in (0x0807, 0x0808)
        p.blit(0, 0, w, h, new, 0, 0)
        p.blit(w - cx if right else 0, h - cy if bottom else 0, cx, cy, old, 0 if right else w - cx,
               0 if bottom else h - cy)
        p.show(0, 0, w, h, 1)


# Code range, the transition's steps, its model.
SLIDE = [(0x0B01, 0x0B04, 50, wipe), (0x0E01, 0x0E04, 26, split), (0x0C01, 0x0C02, 28, box),
         (0x0501, 0x0508, 22, cover), (0x0801, 0x0808, 15, uncover), (0x0F0C, 0x0F0F, 15, uncover)]


def check_exact(name, ours, want):
    wrong = np.any(ours != want, axis=2)
    if not wrong.any():
        print('%s: %d pixels as modelled' % (name, wrong.size))
        return True
    ys, xs = np.nonzero(wrong)
    print('%s: %d of %d pixels differ, the first at (%d, %d): %s against %s  FAILED'
          % (name, wrong.sum(), wrong.size, xs[0], ys[0], ours[ys[0], xs[0]], want[ys[0], xs[0]]))
    return False


def check_fade(name, ours, old, new, w, h, n):
    f = progress(11, n)[-1]
    share = f32(f / 10) if f < 10 else 1.0
    want = old.copy()
    want[:h, :w] = new[:h, :w] * share
    diff = np.abs(ours - want).max()
    ok = diff <= 1
    print('%s: new page x %.4f over black, largest difference %d%s' % (name, share, diff, '' if ok else '  FAILED'))
    return ok


def check_circle(name, ours, old, new, w, h, n):
    f = progress(18, n)[-1]
    cx, cy = w // 2, h // 2
    rx_full, ry_full = int(w * 1.4143 * 0.5), int(0.5 * 1.4143 * h)
    rx = int(f * rx_full / 17) if f < 18 else rx_full
    ry = int(ry_full * f / 17) if f < 18 else ry_full
    yy, xx = np.mgrid[0:ours.shape[0], 0:ours.shape[1]]
    # Distance from the ellipse's edge in pixels, roughly: the radial
    # excess scaled by the smaller radius.
    r = np.sqrt(((xx + 0.5 - cx) / max(rx, 1)) ** 2 + ((yy + 0.5 - cy) / max(ry, 1)) ** 2)
    edge = np.abs(r - 1) * min(rx, ry) <= 1.5
    inside = (r < 1) & (xx < w) & (yy < h)
    want = np.where(inside[:, :, None], new, old)
    wrong = np.any(ours != want, axis=2) & ~edge
    ok = not wrong.any() and inside.sum() > 0
    print('%s: ellipse %d x %d, %d pixels inside, %d wrong off its edge%s'
          % (name, 2 * rx, 2 * ry, inside.sum(), wrong.sum(), '' if ok else '  FAILED'))
    return ok


def turned_box(w, h, f, shape):
    """Pixels of the news flash's box at f turned either way about the
    centre, and of its bounding box."""
    cw, ch = int(w * f / 35), int(h * f / 35)
    cx, cy = w // 2, h // 2
    a = f * 10 * 0.0174532928
    yy, xx = np.mgrid[0:shape[0], 0:shape[1]]
    dx, dy = xx + 0.5 - cx, yy + 0.5 - cy
    both = np.ones(shape, bool)
    for s in (1, -1):
        u = dx * math.cos(s * a) + dy * math.sin(s * a)
        v = -dx * math.sin(s * a) + dy * math.cos(s * a)
        both &= (np.abs(u) <= cw / 2 - 2) & (np.abs(v) <= ch / 2 - 2)
    half_x = (abs(cw * math.cos(a)) + abs(ch * math.sin(a))) / 2 + 2
    half_y = (abs(cw * math.sin(a)) + abs(ch * math.cos(a))) / 2 + 2
    bound = (np.abs(dx) <= half_x) & (np.abs(dy) <= half_y)
    return both, bound


def check_news_flash(name, ours, old, new, w, h, n):
    fs = progress(36, n)
    touched = np.zeros(ours.shape[:2], bool)
    for f in fs:
        touched |= turned_box(w, h, f, ours.shape[:2])[1]
    inner = turned_box(w, h, fs[-1], ours.shape[:2])[0]
    blue = new[0, 0, 2]
    outside_wrong = (np.any(ours != old, axis=2) & ~touched).sum()
    inside_wrong = (ours[:, :, 2] != blue)[inner].sum()
    ok = outside_wrong == 0 and inside_wrong == 0 and inner.sum() > 0
    print('%s: %d pixels inside the turned page, %d of them not the new page, %d changed outside every box%s'
          % (name, inner.sum(), inside_wrong, outside_wrong, '' if ok else '  FAILED'))
    return ok


def slide_frame(d, args):
    code, w, h, n = int(args[0], 16), int(args[1]), int(args[2]), int(args[3])
    ours = read_ppm(os.path.join(d, args[4]))
    old, new = read_ppm(os.path.join(d, 'old.ppm')), read_ppm(os.path.join(d, 'new.ppm'))
    name = 'slide 0x%04X after %d frames' % (code, n)
    if code in (0x0701, 0x0F09):
        return check_fade(name, ours, old, new, w, h, n)
    if code == 0x0F05:
        return check_circle(name, ours, old, new, w, h, n)
    if code == 0x0F0A:
        return check_news_flash(name, ours, old, new, w, h, n)
    for first, last, steps, model in SLIDE:
        if first <= code <= last:
            p = Page(old)
            model(p, new, code, w, h, progress(steps, n))
            return check_exact(name, ours, p.screen)
    print('%s: no model' % name)
    return False


def dither_mask(share, w, h):
    """Where the 8 x 8 ordered dither of the share paints its colour; the
    tile repeats from the box's top-left corner, rows stored bottom first."""
    level = max(0, min(int(f32(share) * 64.0 + 0.5), 64))
    tiles = rows_of(DITHER)
    rows = tiles[level] if level <= 32 else bytes(0xFF ^ b for b in tiles[64 - level])
    yy, xx = np.mgrid[0:h, 0:w]
    if level == 32:
        return ((xx + yy) & 1) == 1
    row = np.array([rows[7 - (y & 7)] for y in range(h)])[:, None]
    return ((row >> (7 - (xx & 7))) & 1) == 1


def effect_frame(d, args):
    code, steps = int(args[0], 16), int(args[1])
    x0, y0, W, H, j = map(int, args[2:7])
    ours = read_ppm(os.path.join(d, args[7]))
    before = read_ppm(os.path.join(d, args[8]))
    drawn = read_ppm(os.path.join(d, args[9]))
    group, under = drawn[y0:y0 + H, x0:x0 + W], before[y0:y0 + H, x0:x0 + W]
    screen = before.copy()

    def put(x, y, cx, cy, src, sx, sy):
        screen[y0 + y:y0 + y + cy, x0 + x:x0 + x + cx] = src[sy:sy + cy, sx:sx + cx]

    name = 'effect 0x%04X of %d frames after %d' % (code, steps, j)
    step_x, step_y = f32(np.float32(W) / np.float32(steps)), f32(np.float32(H) / np.float32(steps))
    for frame in range(j):
        k = steps - 1 - frame
        if 0x0501 <= code <= 0x0508:
            a, b = k * step_x, k * step_y
            i = code - 0x0501
            xs = {1: (nearest(a), nearest(W - a), 0), 2: (0, nearest(W - a), nearest(a)), 0: (0, W, 0)}[COVER_X[i]]
            ys = {1: (nearest(b), nearest(H - b), 0), 2: (0, nearest(H - b), nearest(b)), 0: (0, H, 0)}[COVER_Y[i]]
            put(xs[0], ys[0], xs[1], ys[1], group, xs[2], ys[2])
        elif 0x0801 <= code <= 0x0808:
            cx, cy = nearest(k * step_x), nearest(k * step_y)
            straight = {
                0x0801: ((0, 0, cx, H, W - cx, 0), (cx, 0, W - cx, H, cx, 0)),
                0x0802: ((0, 0, W, cy, 0, H - cy), (0, cy, W, H - cy, 0, cy)),
                0x0803: ((W - cx, 0, cx, H, 0, 0), (0, 0, W - cx, H, 0, 0)),
                0x0804: ((0, H - cy, W, cy, 0, 0), (0, 0, W, H - cy, 0, 0)),
            }
            if code in straight:
                (ux, uy, uw, uh, usx, usy), (gx, gy, gw, gh, gsx, gsy) = straight[code]
                put(ux, uy, uw, uh, under, usx, usy)
                put(gx, gy, gw, gh, group, gsx, gsy)
            else:
                right, bottom = code in (0x0806, 0x0808), code in (0x0807, 0x0808)
                scratch = group.copy()
                dx, dy = (W - cx if right else 0), (H - cy if bottom else 0)
                sx, sy = (0 if right else W - cx), (0 if bottom else H - cy)
                scratch[dy:dy + cy, dx:dx + cx] = under[sy:sy + cy, sx:sx + cx]
                put(0, 0, W, H, scratch, 0, 0)
        elif code == 0x0701:
            share = 1.0 if frame == steps - 1 else f32(np.float32(steps - 1 - frame) / np.float32(10))
            shaded = np.where(dither_mask(share, W, H)[:, :, None], 0, group)
            put(0, 0, W, H, shaded, 0, 0)
            if frame == j - 1:
                name += ' (shading %.1f)' % share
        else:
            print('%s: no model' % name)
            return False
    return check_exact(name, ours, screen)


def main(d):
    ok = True
    for line in open(os.path.join(d, 'frames.txt')):
        fields = line.split()
        if not fields:
            continue
        ok = (slide_frame(d, fields[1:]) if fields[0] == 'slide' else effect_frame(d, fields[1:])) and ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
