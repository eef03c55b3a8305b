#!/usr/bin/env python3
"""The sharing scenes of the meeting tests (meeting.scene explains the
file): read, the JPEG that Pillow codes for them, and the pictures the
viewer must show after each group, drawn here with numpy and Pillow from
the scene alone (the bitmaps and pointers of a seed as AsScenePictures.h
makes them for the writer).

A picture comes with the kind of each pixel: EXACT (drawn losslessly),
NEAR (a JPEG that Pillow decodes: within 1), LOSSY (coded by the engine:
JPEG or DLC, by PSNR) and POINTER (the shared pointer, composited over the
picture).

For depths 16 and 8 `at_depth` turns a picture into what such a display
shows: 5-6-5 pixels widened by repeating their top bits, or at depth 8 a
colour of the viewer's 256-colour palette (read from the X base's table)
as the display's colour map shows it: the nearest one for solid colours and
1-bit bitmaps, the colour cube's entry for the pixels of deeper bitmaps
(each picture tells which pixels those are)."""
import os
import re

import numpy as np
from PIL import Image

W, H = 1024, 768
TEAL = (0, 128, 128)
EXACT, NEAR, LOSSY, POINTER = 0, 1, 2, 3
POINTER_SIZE = 32

HERE = os.path.dirname(os.path.abspath(__file__))
PALETTE_SOURCE = os.path.join(HERE, "..", "..", "..", "docshare", "gdi", "x11", "XColor.cpp")

# The six 8 x 8 hatches, rows top down, the leftmost pixel in bit 0.
HATCHES = [
    [0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00],
    [0x10] * 8,
    [0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80],
    [0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01],
    [0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10],
    [0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81],
]


class Op:
    def __init__(self, t, name, args):
        self.t, self.name, self.args = t, name, args

    def i(self, k):
        return int(self.args[k], 0)

    def rgb(self, k):
        v = int(self.args[k], 16)
        return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


class Scene:
    def __init__(self, path):
        self.folder = os.path.dirname(os.path.abspath(path))
        self.end = 60000
        self.sessions = []
        self.ops = []
        with open(path) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                words = line.split()
                if words[0] == "end":
                    self.end = int(words[1])
                elif words[0] == "session":
                    self.sessions.append((words[1], int(words[2]), int(words[3])))
                elif words[1] == "text":
                    words = line.split(None, 6)
                    self.ops.append(Op(int(words[0]), "text", words[2:]))
                else:
                    self.ops.append(Op(int(words[0]), words[1], words[2:]))

    def groups(self):
        return [(op.args[0], op.t) for op in self.ops if op.name == "group"]

    def session_of(self, t):
        for kind, start, end in self.sessions:
            if start <= t < end:
                return kind, start, end
        return None


def wave(v):
    v = np.asarray(v) & 511
    return np.where(v < 256, v, 511 - v)


def pattern24(w, h, seed):
    """The 24-bit pattern, top-down RGB."""
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([wave(x * 512 // w + seed * 37), wave(y * 512 // h + seed * 71),
                     wave((x + y) * 256 // (w + h) + seed * 13)], axis=2).astype(np.uint8)


def pattern8(w, h, seed):
    y, x = np.mgrid[0:h, 0:w]
    index = (x // 4 + (y // 4) * 7 + seed) & 255
    i = np.arange(256)
    table = np.stack([i, (i * 5 + seed) & 255, 255 - i], axis=1).astype(np.uint8)
    return table[index]


def bits1(w, h, seed):
    y, x = np.mgrid[0:h, 0:w]
    return ((x // 3) ^ (y // 2) ^ seed) & 1


def pointer_shape(colour, seed):
    """(and mask, xor picture) of a 32 x 32 pointer; the xor picture of a
    mono pointer is 0 or 1."""
    y, x = np.mgrid[0:POINTER_SIZE, 0:POINTER_SIZE]
    inside = x + y < 24
    andmask = ~inside
    if colour:
        xor = np.zeros((POINTER_SIZE, POINTER_SIZE, 3), np.uint8)
        xor[..., 0] = np.where(inside, x * 8, 0)
        xor[..., 1] = np.where(inside, y * 8, 0)
        xor[..., 2] = np.where(inside, (seed * 40) & 255, 0)
        return andmask, xor
    xor = np.where(inside, ((x ^ y ^ seed) & 4) != 0, (x == 20) & (y < 28))
    return andmask, xor


def write_jpeg(folder, name="pillow.jpg", w=128, h=96, seed=9, quality=85):
    """The JPEG a host coded: Pillow's, of the 24-bit pattern."""
    path = os.path.join(folder, name)
    Image.fromarray(pattern24(w, h, seed)).save(path, quality=quality)
    return path


class Picture:
    def __init__(self):
        self.rgb = np.zeros((H, W, 3), np.uint8)
        self.rgb[:] = TEAL
        self.kind = np.zeros((H, W), np.uint8)
        # Pixels drawn from bitmaps of 4 bits or more: on 8-bit displays
        # they take the colour cube.
        self.cube = np.zeros((H, W), bool)
        self.pointer = None

    def put(self, x, y, pixels, kind, cube=False):
        h, w = pixels.shape[:2]
        x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, W), min(y + h, H)
        if x1 <= x0 or y1 <= y0:
            return
        self.rgb[y0:y1, x0:x1] = pixels[y0 - y:y1 - y, x0 - x:x1 - x]
        self.kind[y0:y1, x0:x1] = kind
        self.cube[y0:y1, x0:x1] = cube

    def fill(self, x, y, w, h, colour):
        self.put(x, y, np.full((h, w, 3), colour, np.uint8), EXACT)

    def copy(self):
        p = Picture()
        p.rgb, p.kind, p.cube, p.pointer = self.rgb.copy(), self.kind.copy(), self.cube.copy(), self.pointer
        return p


def draw(scene, texts=None, window=False):
    """{group name: Picture} after each group, the pointer composited.
    texts: {index of the text order: (x, y, grey picture of Xlib's
    drawing)} from appshare_meeting_play --text. window: the pointer where
    the view window shows it instead of where the frames carry it."""
    return {op.args[0]: pic for op, pic in states(scene, texts, window) if op.name == "group"}


def states(scene, texts=None, window=False):
    """(order, Picture) after each order of the scene, in order, the pointer
    composited (window: as draw's)."""
    pic = Picture()
    shape, at = None, None
    session = None
    text_index = 0
    for op in scene.ops:
        s = scene.session_of(op.t)
        if s != session:
            session, pic, shape, at = s, Picture(), None, None
        n = op.name
        if n == "fill" or n == "pattern":
            pic.fill(op.i(0), op.i(1), op.i(2), op.i(3), op.rgb(4))
        elif n == "hatch":
            x, y, w, h, style = op.i(0), op.i(1), op.i(2), op.i(3), op.i(4)
            yy, xx = np.mgrid[y:y + h, x:x + w]
            rows = np.array(HATCHES[style])[yy & 7]
            on = (rows >> (xx & 7)) & 1
            pixels = np.where(on[..., None] == 1, np.array(op.rgb(5), np.uint8), np.array(op.rgb(6), np.uint8))
            pic.put(x, y, pixels.astype(np.uint8), EXACT)
        elif n == "bitmap":
            bpp, x, y, w, h, seed = (op.i(k) for k in range(6))
            coding = op.args[6]
            if bpp == 1:
                on = bits1(w, h, seed)
                pixels = np.where(on[..., None] == 1, np.array(op.rgb(8), np.uint8), np.array(op.rgb(7), np.uint8))
                pic.put(x, y, pixels.astype(np.uint8), EXACT)
            elif bpp == 8:
                pic.put(x, y, pattern8(w, h, seed), EXACT if coding == "zip" else LOSSY, True)
            else:
                pic.put(x, y, pattern24(w, h, seed), EXACT if coding == "zip" else LOSSY, True)
        elif n == "block":
            x, y, w, h = (op.i(k) for k in range(4))
            if op.args[4] == "jpeg":
                pixels = np.asarray(Image.open(os.path.join(scene.folder, op.args[5])).convert("RGB"))
                pic.put(x, y, pixels, NEAR, True)
            else:
                pic.put(x, y, pattern24(w, h, op.i(4)), EXACT if op.args[5] == "zip" else LOSSY, True)
        elif n == "screenblt":
            sx, sy, w, h, dx, dy = (op.i(k) for k in range(6))
            src = pic.copy()
            pic.rgb[dy:dy + h, dx:dx + w] = src.rgb[sy:sy + h, sx:sx + w]
            pic.kind[dy:dy + h, dx:dx + w] = src.kind[sy:sy + h, sx:sx + w]
            pic.cube[dy:dy + h, dx:dx + w] = src.cube[sy:sy + h, sx:sx + w]
        elif n == "text":
            if texts and text_index in texts:
                x, y, grey = texts[text_index]
                h, w = grey.shape
                area = pic.rgb[y:y + h, x:x + w]
                inked = grey[:area.shape[0], :area.shape[1]] == 0
                area[inked] = 0
                pic.cube[y:y + h, x:x + w][inked] = False
                pic.kind[y:y + h, x:x + w] = EXACT
            text_index += 1
        elif n == "pointer":
            shape = None if op.args[0] == "system" else (op.args[0] == "colour", op.i(1), op.i(2), op.i(3))
        elif n == "pointermove":
            at = (op.i(0), op.i(1))
        shown = pic.copy()
        if shape and at:
            composite(shown, shape, at, window)
        yield op, shown


def picture_at(scene, t, texts=None, window=False):
    """The Picture a play-through shows at time t: the orders are recorded
    when they are sent, at each group, key frame and (key-frame sessions)
    the end of a run of blocks of one time, so the picture is the state
    after the last of those at or before t in t's session; None before its
    first."""
    session = scene.session_of(t)
    ops = scene.ops
    last = None
    for k, (op, shown) in enumerate(states(scene, texts, window)):
        if op.t > t:
            break
        if scene.session_of(op.t) != session:
            continue
        sent = op.name in ("group", "keyframe")
        if session and session[0] == "keyframe" and op.name == "block":
            following = ops[k + 1] if k + 1 < len(ops) else None
            sent = not (following and following.name == "block" and following.t == op.t)
        if sent:
            last = shown
    return last


def composite(pic, shape, at, window=False):
    colour, hx, hy, seed = shape
    andmask, xor = pointer_shape(colour, seed)
    # The frame carries the pointer one pixel up and left of the window's
    # place; what falls off the picture is cut.
    shift = 0 if window else 1
    x0, y0 = at[0] - hx - shift, at[1] - hy - shift
    sx, sy = max(0, -x0), max(0, -y0)
    left, top = x0 + sx, y0 + sy
    area = pic.rgb[top:y0 + POINTER_SIZE, left:x0 + POINTER_SIZE].astype(np.int32)
    h, w = area.shape[0], area.shape[1]
    keep = andmask[sy:sy + h, sx:sx + w, None]
    if colour:
        flip = xor[sy:sy + h, sx:sx + w].astype(np.int32)
    else:
        flip = xor[sy:sy + h, sx:sx + w, None] * 255
    pic.rgb[top:top + h, left:left + w] = ((area * keep) ^ flip).astype(np.uint8)
    pic.kind[top:top + h, left:left + w] = POINTER
    pic.pointer = (left, top)


def palette():
    """The viewer's 256 colours, as the X base's table gives them."""
    with open(PALETTE_SOURCE) as f:
        text = f.read()
    body = text[text.index("g_Palette256[256]"):]
    body = body[:body.index("};")]
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{6})", body)]
    assert len(values) == 256
    return np.array([[(v >> 16) & 255, (v >> 8) & 255, v & 255] for v in values], np.int32)


def effective_palette(pal, shown):
    """What each palette entry shows as on an 8-bit display: its cell's
    colour (`shown`, a list of colours or None for an entry that got no
    cell, as appshare_meeting_play writes palette8.txt), and for an entry
    without a cell the nearest entry that has one (the lowest of equally
    near ones), as the viewer maps it."""
    have = [i for i in range(256) if shown[i] is not None]
    out = np.zeros((256, 3), np.int32)
    for i in range(256):
        if shown[i] is not None:
            out[i] = shown[i]
        else:
            d = ((pal[have] - pal[i]) ** 2).sum(axis=1)
            out[i] = shown[have[int(np.argmin(d))]]
    return out


def read_palette8(path):
    shown = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            shown.append(None if line == "-" else [int(v) for v in line.split()])
    return shown


def cube_entries(pal):
    """The colour cube of 8-bit displays, [blue][green][red] level: the
    entry of exactly that colour, or the nearest for the four colours the
    palette lacks."""
    cube = np.zeros((6, 6, 6), np.int64)
    for i, (r, g, b) in enumerate(pal):
        if r % 51 == 0 and g % 51 == 0 and b % 51 == 0:
            cube[b // 51, g // 51, r // 51] = i
    cube[0, 5, 1], cube[1, 5, 0], cube[5, 0, 1], cube[5, 1, 0] = 250, 90, 252, 200
    return cube


def at_depth(pic, depth, shown8=None):
    """The picture as a display of that depth shows it (at depth 8 solid
    colours take the nearest palette entry and the pixels of deeper bitmaps
    the cube's; shown8 as effective_palette takes it)."""
    rgb = pic.rgb.astype(np.int32)
    if depth == 24:
        return rgb
    if depth == 16:
        r, g, b = rgb[..., 0] >> 3, rgb[..., 1] >> 2, rgb[..., 2] >> 3
        return np.stack([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], axis=2)
    pal = palette()
    eff = effective_palette(pal, shown8) if shown8 else pal
    flat = rgb.reshape(-1, 3)
    # Each colour as one number: unique over the rows of a three-column
    # array sorts them as records, ten times slower.
    keys, inverse = np.unique((flat[:, 0] << 16) | (flat[:, 1] << 8) | flat[:, 2], return_inverse=True)
    colours = np.stack([keys >> 16, (keys >> 8) & 0xFF, keys & 0xFF], axis=1)
    nearest = np.empty(len(colours), np.int64)
    for k in range(0, len(colours), 4096):
        d = ((colours[k:k + 4096, None, :] - pal[None, :, :]) ** 2).sum(axis=2)
        nearest[k:k + 4096] = np.argmin(d, axis=1)
    entries = nearest[inverse.reshape(-1)]
    cubed = pic.cube.reshape(-1)
    levels = (flat[cubed] + 25) // 51
    entries[cubed] = cube_entries(pal)[levels[:, 2], levels[:, 1], levels[:, 0]]
    return eff[entries].reshape(rgb.shape)
