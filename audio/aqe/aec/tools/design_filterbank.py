#!/usr/bin/env python3
"""Designs the low-delay prototype windows of the echo canceller's filter bank.

Run by hand (needs numpy, a few minutes); writes FilterBankTables.cpp beside
the code. Everything is designed at 48 kHz (A = 4608 analysis taps, S = 3360
synthesis taps, frame N = 480, transform L = 768); the 16 and 8 kHz banks take
every 3rd and 6th tap.

Reconstruction condition. Analysis folds the window onto L points and
synthesis weights the inverse transform of frame t - j with g[jN + n], so
output phase n sees the input through the products g[l] * h[l + kL] for the
seven taps l = jN + n and every fold k. A pure delay of D = 1056 samples
(22 ms) with gain 0.99 needs, for every phase n,
    L * sum_j g[jN + n] * h[jN + n + kL] = 0.99 if k = 4, else 0,
plus the small error of dropping the Nyquist bin, which differs per rate.

Method:
1. Start: an asymmetric lowpass h0 = sinc((i - C) / W) under a raised-cosine
   rise over taps 0..P (power PL) and fall over P..A-1 (power PR), scaled to a
   tap sum of 2.0: zero crossings about W apart, the main lobe at the newest
   end.
2. Alternate a few times:
   a. g by least squares over all phases at 48, 16 and 8 kHz jointly (the
      full phase responses, Nyquist drop included) with a penalty LG on g's
      second differences (smooth window);
   b. h by least squares on the reconstruction condition, with a penalty LH
      on h's second differences, a pull LAM towards h0 (keeps its shape) and
      rows MU asking that the fold of a constant is flat (sum_q h[m + qL] =
      2 / L: a constant input gives bin 0 only); h rescaled to sum 2.0.
3. A last g step for the final h.
The header of the output records the achieved figures.
"""
import os
import numpy as np

A48, S48, N48, L48 = 4608, 3360, 480, 768
DELAY, GAIN = 1056, 0.99
C, W, P, PL, PR = 3600.0, 680.0, 3400, 2.0, 1.0
LAM, MU, ITERATIONS, LG, LH = 20.0, 300.0, 6, 30.0, 1e6


def start_prototype():
    i = np.arange(A48, dtype=np.float64)
    s = np.sinc((i - C) / W)
    w = np.empty(A48)
    left = i <= P
    w[left] = (0.5 - 0.5 * np.cos(np.pi * (i[left] + 1) / (P + 1))) ** PL
    right = ~left
    w[right] = (0.5 + 0.5 * np.cos(np.pi * (i[right] - P) / (A48 - P))) ** PR
    h = s * w
    return h * (2.0 / h.sum())


def phase_columns(h48, r, n48):
    """Responses (over delay d) of the 7 taps of 48 kHz phase n48 at rate 48k/r."""
    A, N, L = A48 // r, N48 // r, L48 // r
    h = h48[::r] * (L48 / L)
    n = n48 // r
    i = np.arange(A)
    cols = np.zeros((A + S48, 7))
    for j in range(7):
        pos = j * N + n
        coef = h * ((((i - pos) % L) == 0).astype(float)
                    - (1.0 / L) * np.where(((pos + i) % 2) == 0, 1.0, -1.0))
        d = n + j * N - N + A - i
        np.add.at(cols[:, j], d, coef * L)  # g = g48 * L, inverse scales 1/L
    return cols


def second_difference_gram(n):
    D = np.zeros((n - 2, n))
    k = np.arange(n - 2)
    D[k, k], D[k, k + 1], D[k, k + 2] = 1.0, -2.0, 1.0
    return D.T @ D


def g_step(h, smooth):
    M = LG * smooth.copy()
    b = np.zeros(S48)
    for n in range(N48):
        ix = np.arange(7) * N48 + n
        for r in (1, 3, 6):
            if n % r:
                continue
            c = phase_columns(h, r, n)
            t = np.zeros(c.shape[0])
            t[DELAY // r] = GAIN
            M[np.ix_(ix, ix)] += c.T @ c
            b[ix] += c.T @ t
    return np.linalg.solve(M, b)


def h_step(g, h0, smooth):
    M = LH * smooth + LAM ** 2 * np.eye(A48)
    b = LAM ** 2 * h0.copy()
    for n in range(N48):
        for k in range(-6, 6):
            ii, vv = [], []
            for j in range(7):
                l = j * N48 + n
                i = l + k * L48
                if 0 <= i < A48:
                    ii.append(i)
                    vv.append(L48 * g[l])
            if not ii:
                continue
            ii, vv = np.array(ii), np.array(vv)
            M[np.ix_(ii, ii)] += np.outer(vv, vv)
            b[ii] += vv * (GAIN if k == 4 else 0.0)
    for m in range(L48):
        ii = np.arange(m, A48, L48)
        M[np.ix_(ii, ii)] += MU * MU
        b[ii] += MU * MU * 2.0 / L48
    return np.linalg.solve(M, b)


def design():
    h0 = start_prototype()
    gs, hs = second_difference_gram(S48), second_difference_gram(A48)
    h = h0.copy()
    for _ in range(ITERATIONS):
        h = h_step(g_step(h, gs), h0, hs)
        h *= 2.0 / h.sum()
    return h, g_step(h, gs)


def figures(h, g):
    """Per rate: gain error at the delay, largest other response value."""
    out = {}
    for n in range(N48):
        x = g[np.arange(7) * N48 + n]
        for r in (1, 3, 6):
            if n % r:
                continue
            c = phase_columns(h, r, n)
            e = c @ x
            p = DELAY // r
            peak = abs(e[p] - GAIN)
            e[p] = 0.0
            f = out.setdefault(r, [0.0, 0.0])
            f[0], f[1] = max(f[0], peak), max(f[1], float(np.max(np.abs(e))))
    return out


def crossings(x, lo, hi):
    s = np.sign(x[lo:hi])
    return [lo + int(i) for i in np.where(s[1:] != s[:-1])[0]]


def fmt(values):
    out = []
    for k in range(0, len(values), 6):
        out.append("  " + ", ".join("%.9ef" % v for v in values[k:k + 6]) + ",")
    return "\n".join(out)


def main():
    h48, g = design()
    fig = figures(h48, g)
    table = np.zeros(S48)
    for i in range(S48):
        table[(i % N48) * 7 + i // N48] = g[i]
    hp, gp = int(np.argmax(h48)), int(np.argmax(g))
    lobe = (max(crossings(h48, 2500, hp)), min(crossings(h48, hp, A48)))
    g_end = min(crossings(g, gp, S48))
    h16 = h48[::3]
    rho = float(np.sum(h16[160:] * h16[:-160]) / np.sum(h16 * h16))
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "FilterBankTables.cpp")
    with open(path, "w") as f:
        f.write("// Generated by tools/design_filterbank.py; do not edit by hand.\n")
        f.write("// Method: start from an asymmetric lowpass (sinc, zero crossings %.0f taps apart\n" % W)
        f.write("//   around tap %.0f, raised-cosine rise to tap %d (power %g) and fall (power %g)),\n" % (C, P, PL, PR))
        f.write("//   then %d rounds of least squares on the pure-delay condition, alternately for\n" % ITERATIONS)
        f.write("//   the synthesis window (48, 16 and 8 kHz jointly, smoothness %g) and the analysis\n" % LG)
        f.write("//   window (smoothness %g, pull to the start %g, flat fold of a constant %g).\n" % (LH, LAM, MU))
        f.write("// Target: delay %d samples at 48 kHz with gain %.2f, Nyquist bin dropped.\n" % (DELAY, GAIN))
        f.write("// Analysis: peak %.7f at tap %d, main lobe between the zero crossings at taps\n" % (h48[hp], hp))
        f.write("//   %d and %d, first tap %.7g, last tap %.7g, tap sum %.5f.\n" % (lobe[0], lobe[1], h48[0], h48[-1], h48.sum()))
        f.write("// Synthesis: peak %.7f at tap %d, main lobe ends at tap %d, g[0] %.7f, tap sum %.3f.\n"
                % (g[gp], gp, g_end, g[0], g.sum()))
        f.write("// Achieved, per rate (48/16/8 kHz): gain error at the delay %.4f/%.4f/%.4f;\n"
                % (fig[1][0], fig[3][0], fig[6][0]))
        f.write("//   largest response off the delay (reconstruction error and aliasing) %.4f/%.4f/%.4f.\n"
                % (fig[1][1], fig[3][1], fig[6][1]))
        f.write("// Correlation of consecutive analysis frames of white noise: %.3f.\n" % rho)
        f.write('#include "FilterBankTables.h"\n\n')
        f.write("const float ANALYSIS_FILTER_ASYMD1536_TAPS_48[4608] = {\n%s\n};\n\n" % fmt(h48))
        f.write("const float SYNTH48_FILTER_ASYMD1536_TAPS[3360] = {\n%s\n};\n" % fmt(table))
    print("h sum", h48.sum(), "peak", hp, "lobe", lobe, "g sum", g.sum(), "peak", gp, "figures", fig, "rho", rho)


if __name__ == "__main__":
    main()
