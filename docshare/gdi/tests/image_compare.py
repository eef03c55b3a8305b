"""Compares a picture our code drew (binary PPM) with a reference picture:
prints the PSNR in dB over the reference's area and the share of pixels
whose largest channel difference exceeds a threshold.

  image_compare.py OURS.ppm REFERENCE.png [THRESHOLD]
"""
import sys

import numpy as np
from PIL import Image

ours = np.asarray(Image.open(sys.argv[1]).convert('RGB'), dtype=np.float64)
ref = np.asarray(Image.open(sys.argv[2]).convert('RGB'), dtype=np.float64)
threshold = float(sys.argv[3]) if len(sys.argv) > 3 else 32
h, w = min(ours.shape[0], ref.shape[0]), min(ours.shape[1], ref.shape[1])
ours, ref = ours[:h, :w], ref[:h, :w]
mse = np.mean((ours - ref) ** 2)
psnr = 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
differ = np.mean(np.max(np.abs(ours - ref), axis=2) > threshold)
print('%.2f %.5f' % (psnr, differ))
