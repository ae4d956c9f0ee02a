#!/usr/bin/env python3
# Fits qv_log2_tab, the quartic segments of log2, and writes src/detail/log2_tab.inc.
# SPDX-License-Identifier: MIT
"""Usage: /usr/bin/python3 tools/gen/gen_log2_table.py [--check]

Row i approximates 2^32 log2(a + t), a = 1 + i/16, 0 <= t < 1/16, by the minimax quartic
(absolute error) in v = 16 t over [0, 1]; the words are its coefficients in the kernel's scales
and signs, rounded to nearest. That gives every word of c0 and c1, twelve of c2, two of c3 and
one of c4; the others are recorded below.
"""
import sys

import mpmath as mp

import tablegen as tg

ROWS = 16
WHY = ("c3 and c4 (one unit moves the sum by at most 2^-13 and 2^-17 units of 2^-32) and four",
       "c2 (2^-8) differ from the minimax coefficients, most in rows 0 to 3 and 11 to 13: the",
       "library has always used these words, and its results are pinned.")
ADJUSTED = tg.Adjusted([
    # row, column, library word, fitted word
    (0, 2, 0xb8a71111, 0xb8a71110), (0, 3, 0xf5181ba1, 0xf5181b89),
    (0, 4, 0xa3741666, 0xa374159e), (1, 3, 0xcc703403, 0xcc7033e7),
    (1, 4, 0x8128cede, 0x8128cdfd), (2, 2, 0x91e6b29d, 0x91e6b29c),
    (2, 3, 0xac4bac7e, 0xac4bac66), (2, 4, 0x67680fa0, 0x67680ee4),
    (3, 3, 0x928ce148, 0x928ce139), (3, 4, 0x53c3aca5, 0x53c3ac34),
    (4, 3, 0x7daff66f, 0x7daff666), (4, 4, 0x449294cb, 0x44929486),
    (5, 3, 0x6c9a3c9d, 0x6c9a3c97), (5, 4, 0x38ac9277, 0x38ac924a),
    (6, 3, 0x5e7a6031, 0x5e7a602c), (6, 4, 0x2f3f8599, 0x2f3f8579),
    (7, 3, 0x52b32231, 0x52b3222f), (7, 4, 0x27b3f257, 0x27b3f249),
    (8, 3, 0x48ccd634, 0x48ccd633), (8, 4, 0x219b062a, 0x219b061f),
    (9, 3, 0x406b50e8, 0x406b50e7), (9, 4, 0x1ca29548, 0x1ca2953e),
    (11, 2, 0x40d8dba4, 0x40d8dba7), (11, 3, 0x3326de10, 0x3326de86),
    (11, 4, 0x152b42bb, 0x152b4644), (12, 3, 0x2ddeb388, 0x2ddeb398),
    (12, 4, 0x1259a653, 0x1259a72a), (13, 2, 0x38361502, 0x38361501),
    (13, 3, 0x294a6f77, 0x294a6f85), (13, 4, 0x0ffc3eb3, 0x0ffc3f69),
    (14, 4, 0x0dfd4de4, 0x0dfd4de9), (15, 3, 0x21cf3d01, 0x21cf3d02),
    (15, 4, 0x0c4bacbd, 0x0c4bacc2),
], WHY)


def fit_row(i):
    a = 1 + mp.mpf(i) / ROWS
    k = 2 ** 32 / mp.log(2)
    g = lambda v: k * mp.log(a + v / ROWS)
    c, lev = tg.remez(g, lambda v: k / (ROWS * a + v), lambda v: -k / (ROWS * a + v) ** 2, 4)
    # c0 + 2 c1 t - c2 t^2 + (c3 / 2) t^3 - (c4 / 2) t^4 with t = v / 16
    scales = [1, mp.mpf(16) / 2, -mp.mpf(16) ** 2, 2 * mp.mpf(16) ** 3, -2 * mp.mpf(16) ** 4]
    return [tg.round_word(c[j] * scales[j], f"log2 row {i} c{j}") for j in range(5)], abs(lev)


def kernel(row, i, u):
    return tg.log2_poly(row, (i << 28) | (u >> 4))  # u = w << 4


def exact(i, v):
    return 2 ** 31 * mp.log(1 + (i + v) / ROWS, 2)


def poly(c, v):
    t = v / ROWS
    return (c[0] + 2 * c[1] * t - c[2] * t ** 2 + c[3] * t ** 3 / 2 - c[4] * t ** 4 / 2) / 2


def text(lev, measured):
    body = [
        "Row i, a = 1 + i/16, 0 <= t < 1/16, v = 16 t = u/2^32 (u = w << 4, the offset of the",
        "kernel log2_poly):",
        "  2^32 log2(a + t) ~= c0 + 2 c1 t - c2 t^2 + (c3 / 2) t^3 - (c4 / 2) t^4",
        "                   = c0 + c1 v/2^3 - c2 v^2/2^8 + c3 v^3/2^13 - c4 v^4/2^17,",
        "and the kernel's r, log2(1 + w/2^32) with 31 fraction bits, is half of it.",
        "Fit: on each segment the minimax quartic (absolute error) of 2^32 log2(a + v/16) over",
        f"v in [0, 1], levelled error at most {float(lev):.4f} units of 2^-32; each coefficient",
        "times its scale (1, 2^3, -2^8, 2^13, -2^17) rounded to nearest.",
        "Stated bound: r within 3 units of 2^31 log2(1 + w/2^32), and never decreasing in w.",
        "Adjusted words, kept as the library has always used them (each within that bound):",
    ] + ADJUSTED.lines() + ["  " + s for s in WHY]
    return tg.Table("qv_log2_tab", "log2_tab",
                    "qv_log2_tab: log2 on 16 segments of [1, 2), quartic coefficients (generated).",
                    body, measured, "c0          c1          c2          c3          c4", None,
                    "plain", "/usr/bin/python3 tools/gen/gen_log2_table.py")


def build(points):
    table = tg.minimax_table("qv_log2_tab", ROWS, fit_row, ADJUSTED, kernel, exact, poly,
                              (3, 3), 16, points, "units of 2^-31", text)
    return table, {}


if __name__ == "__main__":
    sys.exit(tg.run([build], sys.argv[1:]))
