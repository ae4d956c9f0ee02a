#!/usr/bin/env python3
# Fits qv_sin_tab, the quartic segments of a quarter turn of sin, and writes src/detail/sin_tab.inc.
# SPDX-License-Identifier: MIT
"""Usage: /usr/bin/python3 tools/gen/gen_sin_table.py [--check]

Row i approximates 2^32 sin((i + t) pi/32), 0 <= t < 1, by the minimax quartic (absolute error)
in t; the words are its coefficients in the kernel's scales and signs, rounded to nearest (c2 a
signed word). That gives every word of c0, c1 and c2 and four of c3; the others are recorded
below.
"""
import sys

import mpmath as mp

import tablegen as tg

ROWS = 16
WHY = ("c3 and c4 (one unit moves the sum by at most 2^-12 and 2^-17 units of 2^-32) differ",
       "from the minimax coefficients by up to 6 and 90 units: the library has always used these",
       "words, and its results are pinned.")
ADJUSTED = tg.Adjusted([
    # row, column, library word, fitted word
    (0, 4, 0x065f386b, 0x065f3867), (1, 3, 0xa4be44bc, 0xa4be44bb),
    (1, 4, 0x130df3a4, 0x130df390), (2, 3, 0xa25be1b9, 0xa25be1b6),
    (2, 4, 0x1f8db4a9, 0x1f8db486), (3, 3, 0x9e693649, 0x9e693646),
    (3, 4, 0x2bbfaac2, 0x2bbfaa8d), (4, 3, 0x98effe28, 0x98effe23),
    (4, 4, 0x3785c4f8, 0x3785c4b2), (5, 3, 0x91fdb7eb, 0x91fdb7e5),
    (5, 4, 0x42c2fc45, 0x42c2fbef), (6, 3, 0x89a383c5, 0x89a383bf),
    (6, 4, 0x4d5b9b12, 0x4d5b9ab8), (7, 3, 0x7ff5f946, 0x7ff5f941),
    (7, 4, 0x57358192, 0x5735814d), (8, 3, 0x750cf49d, 0x750cf49a),
    (8, 4, 0x60386657, 0x60386624), (9, 3, 0x69035bc2, 0x69035bc0),
    (9, 4, 0x684e11dd, 0x684e11c6), (10, 4, 0x6f629596, 0x6f629597),
    (11, 3, 0x4e07a17a, 0x4e07a17b), (11, 4, 0x75647cec, 0x75647cfc),
    (12, 3, 0x3f580680, 0x3f580682), (12, 4, 0x7a44f841, 0x7a44f862),
    (13, 3, 0x300c403c, 0x300c403b), (13, 4, 0x7df801d6, 0x7df801c2),
    (14, 4, 0x80747a4c, 0x80747a50), (15, 4, 0x81b441c8, 0x81b441c7),
], WHY)


def fit_row(i):
    k = mp.pi / 32
    g = lambda t: 2 ** 32 * mp.sin((i + t) * k)
    c, lev = tg.remez(g, lambda t: 2 ** 32 * k * mp.cos((i + t) * k), lambda t: -k * k * g(t), 4)
    # c0 + c1 t/8 + c2 t^2/64 - c3 t^3/4096 + c4 t^4/131072
    scales = [1, 8, 64, -4096, 131072]
    return [tg.round_word(c[j] * scales[j], f"sin row {i} c{j}") for j in range(5)], abs(lev)


def kernel(row, i, h):
    return tg.sin_r31(row, h)


def exact(i, t):
    return 2 ** 31 * mp.sin((i + t) * mp.pi / 32)


def poly(c, t):
    return (c[0] + c[1] * t / 8 + tg.signed(c[2]) * t ** 2 / 64 - c[3] * t ** 3 / 4096
            + c[4] * t ** 4 / 131072) / 2


def text(lev, measured):
    body = [
        "Row i, theta_i = i pi/32, 0 <= t < 1, t = h/2^32 (h the offset of qv_sin_phase: u << 6",
        "where |sin| rises, (~(u << 2)) << 4 where it falls):",
        "  2^32 sin(theta_i + t pi/32) ~= c0 + c1 t/8 + c2 t^2/64 - c3 t^3/4096 + c4 t^4/131072,",
        "c2 read as signed; the kernel's R, |sin| with 31 fraction bits, is half of it, rounded.",
        "Fit: on each segment the minimax quartic (absolute error) of 2^32 sin((i + t) pi/32) over",
        f"t in [0, 1], levelled error at most {float(lev):.4f} units of 2^-32; each coefficient",
        "times its scale (1, 2^3, 2^6, -2^12, 2^17) rounded to nearest.",
        "Stated bounds: the polynomial within 0.53 units of 2^-31, R within 2.5 (the one unit of",
        "the mirrored offset included).",
        "Adjusted words, kept as the library has always used them (each within those bounds):",
    ] + ADJUSTED.lines() + ["  " + s for s in WHY]
    return tg.Table("qv_sin_tab", "sin_tab",
                    "qv_sin_tab: sin on 16 segments of a quarter turn, quartic coefficients "
                    "(generated).", body, measured,
                    "     c0           c1           c2 (signed)  c3           c4", None, "braced",
                    "/usr/bin/python3 tools/gen/gen_sin_table.py")


def build(points):
    table = tg.minimax_table("qv_sin_tab", ROWS, fit_row, ADJUSTED, kernel, exact, poly,
                              (2.5, 0.53), 16, points, "units of 2^-31", text)
    return table, {}


if __name__ == "__main__":
    sys.exit(tg.run([build], sys.argv[1:]))
