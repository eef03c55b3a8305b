# A numpy model of RAP blits on the receiving side. Reads a scenario from
# the file named by the first argument:
#   rap <w> <h> <bpp> <destLeft> <destTop> <blockShow> <image hex>
#   block <state> <slot> <x> <y> <w> <h>       (blocks of the rap above)
# and prints, for each rap, "image <hex>" of the image handed to the drawing
# callback, then "slot <n> <w> <h> <hex>" for every unified slot the blocks
# filled, in slot order. Rows are bottom-up and padded to 4 bytes.
import sys

import numpy as np


def stride(w, bpp):
    return (w * bpp + 31) // 32 * 4


def run(raps):
    slots = {}
    out = []
    for (w, h, bpp, left0, top0, show, image), blocks in raps:
        img = np.frombuffer(bytes.fromhex(image), dtype=np.uint8).reshape(h, stride(w, bpp)).copy()
        for state, slot, x, y, bw, bh in blocks:
            if state not in (1, 2) or (state == 2 and not show):
                continue
            if x < left0 or x + bw > left0 + w or y < top0 or y + bh > top0 + h:
                continue
            col = (x - left0) * bpp // 8
            nbytes = (bw * bpp + 7) // 8
            # The block's screen rows, lowest first, in the bottom-up image.
            rows = slice(h + top0 - (y + bh), h + top0 - y)
            if state == 1:
                rec = np.zeros((bh, stride(bw, bpp)), dtype=np.uint8)
                rec[:, :nbytes] = img[rows, col:col + nbytes]
                slots[slot] = (bw, bh, rec)
            elif slot in slots and slots[slot][:2] == (bw, bh):
                img[rows, col:col + nbytes] = slots[slot][2][:, :nbytes]
        out.append("image " + img.tobytes().hex())
    for slot in sorted(slots):
        bw, bh, rec = slots[slot]
        out.append("slot %d %d %d %s" % (slot, bw, bh, rec.tobytes().hex()))
    return out


raps = []
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == "rap":
        raps.append(([int(v) for v in f[1:7]] + [f[7]], []))
    elif f[0] == "block":
        raps[-1][1].append([int(v) for v in f[1:]])
print("\n".join(run(raps)))
