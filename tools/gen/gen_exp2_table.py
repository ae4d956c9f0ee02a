#!/usr/bin/env python3
# Fits qv_exp2_tab, the cubic segments of 2^t, and writes src/detail/exp2_tab.inc.
# SPDX-License-Identifier: MIT
"""Usage: /usr/bin/python3 tools/gen/gen_exp2_table.py [--check]

Row i approximates 2^31 2^(i/32 + t), 0 <= t < 1/32, by the minimax cubic (absolute error) in
v = 32 t over [0, 1]; the words are its coefficients in the kernel's scales, rounded to nearest.
That gives every word of c0 and c1 and all but one of c2; the others are recorded below.
"""
import sys

import mpmath as mp

import tablegen as tg

ROWS = 32
WHY = ("c3 (one unit of it moves m by at most 2^-19 units) lies 2 to 16 units below the",
       "minimax coefficient in every row, and row 24's c2, whose minimax value ends in .499, one",
       "unit above it: the library has always used these words, and its results are pinned.")
ADJUSTED = tg.Adjusted([
    # row, column, library word, fitted word
    (0, 3, 0x72e946ce, 0x72e946d2), (1, 3, 0x756d6e58, 0x756d6e5e),
    (2, 3, 0x77ffb0d3, 0x77ffb0d5), (3, 3, 0x7aa05d42, 0x7aa05d48),
    (4, 3, 0x7d4fc480, 0x7d4fc485), (5, 3, 0x800e3913, 0x800e391d),
    (6, 3, 0x82dc0f68, 0x82dc0f70), (7, 3, 0x85b99db0, 0x85b99db9),
    (8, 3, 0x88a73c0f, 0x88a73c15), (9, 3, 0x8ba54488, 0x8ba5448d),
    (10, 3, 0x8eb4131f, 0x8eb41327), (11, 3, 0x91d405e1, 0x91d405e9),
    (12, 3, 0x95057ce1, 0x95057cea), (13, 3, 0x9848da4f, 0x9848da5b),
    (14, 3, 0x9b9e828a, 0x9b9e8294), (15, 3, 0x9f06dc16, 0x9f06dc1f),
    (16, 3, 0xa2824fbd, 0xa2824fc5), (17, 3, 0xa6114890, 0xa611489a),
    (18, 3, 0xa9b43406, 0xa9b4340b), (19, 3, 0xad6b81de, 0xad6b81e9),
    (20, 3, 0xb137a476, 0xb137a47b), (21, 3, 0xb519107b, 0xb5191084),
    (22, 3, 0xb9103d52, 0xb9103d58), (23, 3, 0xbd1da4da, 0xbd1da4ea),
    (24, 2, 0xced7f2bb, 0xced7f2ba), (24, 3, 0xc141c3d0, 0xc141c3d4),
    (25, 3, 0xc57d1964, 0xc57d196e), (26, 3, 0xc9d027cd, 0xc9d027d9),
    (27, 3, 0xce3b7407, 0xce3b740f), (28, 3, 0xd2bf85e4, 0xd2bf85f3),
    (29, 3, 0xd75ce85a, 0xd75ce864), (30, 3, 0xdc142939, 0xdc142948),
    (31, 3, 0xe0e5d996, 0xe0e5d9a2),
], WHY)


def fit_row(i):
    s = mp.mpf(2) ** 31 * mp.mpf(2) ** (mp.mpf(i) / ROWS)
    k = mp.log(2) / ROWS
    g = lambda v: s * mp.exp(k * v)
    c, lev = tg.remez(g, lambda v: k * g(v), lambda v: k * k * g(v), 3)
    scales = [1, 32, 4096, 2 ** 19]
    return [tg.round_word(c[j] * scales[j], f"exp2 row {i} c{j}") for j in range(4)], abs(lev)


def kernel(row, i, u):
    return tg.exp2_mant(row, (i << 27) | (u >> 5))  # u = f << 5


def exact(i, v):
    return mp.mpf(2) ** 31 * mp.mpf(2) ** ((i + v) / ROWS)


def poly(c, v):
    return c[0] + c[1] * v / 32 + c[2] * v ** 2 / 4096 + c[3] * v ** 3 / 2 ** 19


def text(lev, measured):
    body = [
        "Row i, 0 <= t < 1/32, v = 32 t = u/2^32 (u = f << 5, the offset of the kernel exp2_mant):",
        "  2^31 2^(i/32 + t) ~= c0 + c1 t + (c2 / 4) t^2 + (c3 / 16) t^3",
        "                    = c0 + c1 v/2^5 + c2 v^2/2^12 + c3 v^3/2^19     (units of m, 2^-31).",
        "Fit: on each segment the minimax cubic (absolute error) of 2^31 2^(i/32 + v/32) over",
        f"v in [0, 1], levelled error at most {float(lev):.4f} units; each coefficient times its",
        "scale (1, 2^5, 2^12, 2^19) rounded to nearest.",
        "Stated bound: m within 3 units of 2^31 2^(f/2^32), and never decreasing in f.",
        "Adjusted words, kept as the library has always used them (each within that bound):",
    ] + ADJUSTED.lines() + ["  " + s for s in WHY]
    return tg.Table("qv_exp2_tab", "exp2_tab",
                    "qv_exp2_tab: 2^t on 32 segments of 1/32, cubic coefficients (generated).",
                    body, measured, "c0          c1          c2          c3", None, "plain",
                    "/usr/bin/python3 tools/gen/gen_exp2_table.py")


def build(points):
    table = tg.minimax_table("qv_exp2_tab", ROWS, fit_row, ADJUSTED, kernel, exact, poly,
                              (3, 3), 32, points, "units of 2^-31", text)
    return table, {}


if __name__ == "__main__":
    sys.exit(tg.run([build], sys.argv[1:]))
