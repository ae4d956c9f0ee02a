#!/usr/bin/env python3
# Fits the segment tables of the inverse-trigonometric and tangent kernels into src/detail/.
# SPDX-License-Identifier: MIT
"""Generator of qv_atan_tab, qv_asin_tab, qv_tan_tab, qv_cot_tab and qv_acos_tab.

Usage: /usr/bin/python3 tools/gen/gen_angle_tables.py [--check]

Every table approximates one function f on consecutive segments [t_i, t_i + w) of its domain by
a polynomial in the centred offset u in [-1/2, 1/2) (t = t_i + w (u + 1/2)):

    p_i(u) = c0 + c1 u + c2 u^2 + ... + cn u^n

fitted by interpolation at the Chebyshev nodes of the segment (close to the minimax
polynomial). The words are evaluated in 32-bit integers exactly as the C++ kernel seg_poly35
does (tablegen.seg_poly35), every product one signed 32x32 -> 64-bit multiplication:

    u32   the offset as a 32-bit fraction with its top bit flipped, read as signed: u 2^32
    acc   = C[n]
    acc   = C[k] + (floor(acc * u32 / 2^32) >> SH)     k = n-1 .. 1, arithmetic shifts
    r     = c0 + (floor(acc * u32 / 2^32) >> (E1 - 35)),   c0 = (C[0] << 3) | (C[n] & 7)

Column k >= 1 holds round(c_k 2^(E1 + (k - 1) SH)) as a signed word. Column 0 holds the top 32
bits of round(c0 2^35); its three lowest bits ride in the lowest bits of column n, where they
are worth 2^-50 or less. r is f with 35 fraction bits. Where f starts at 0 (atan, asin, tan and
the acos factor, at t = 0) c0 of the first row is moved so that r is exactly 0 there, and the
kernel holds r at 0 or above. The script picks E1 and SH as large as the words allow, evaluates
the integer kernel on a dense grid of every segment (each end included) against mpmath at 120
bits, and records the worst error in units of 2^-32 with each table: that is the bound the unit
test TEST(AngleTables, StatedErrorBounds) checks again. --check fails when the bound is not met.
"""
import sys

import mpmath as mp

import tablegen as tg


def atan_f(t):
    return mp.atan(t)


def asin_f(s):
    return mp.asin(s)


def tan_f(w):
    return mp.tan(w * mp.pi / 2)


def cot_f(e):
    # e cot(e pi/2): 2/pi at e = 0
    if e == 0:
        return 2 / mp.pi
    return e * mp.cot(e * mp.pi / 2)


def acos_f(z):
    # acos(1 - z) / sqrt(2 z) - 1, 0 at z = 0
    if z == 0:
        return mp.mpf(0)
    return mp.acos(1 - z) / mp.sqrt(2 * z) - 1


# name, function, segment width, rows, degree, starts at f = 0, bound (units of 2^-32), what
TABLES = [
    ("qv_atan_tab", atan_f, mp.mpf(1) / 32, 32, 4, True, 0.30,
     "atan(t), t in [0, 1], 32 segments of 1/32"),
    ("qv_asin_tab", asin_f, mp.mpf(1) / 64, 33, 4, True, 0.25,
     "asin(s), s in [0, 33/64), 33 segments of 1/64"),
    ("qv_tan_tab", tan_f, mp.mpf(1) / 64, 32, 4, True, 0.50,
     "tan(w pi/2), w in [0, 1/2) quarter turns, 32 segments of 1/64"),
    ("qv_cot_tab", cot_f, mp.mpf(1) / 32, 17, 4, False, 0.25,
     "e cot(e pi/2), e in [0, 17/32) quarter turns, 17 segments of 1/32"),
    ("qv_acos_tab", acos_f, mp.mpf(1) / 32, 16, 3, True, 0.35,
     "acos(1 - z) / sqrt(2 z) - 1, z in [0, 1/2), 16 segments of 1/32"),
]


def scales(rows, n):
    """E1 and SH: the largest E1 that keeps column 1 within a signed word, then the largest SH
    that keeps every higher column within one too."""
    def fits(k, e):
        return all(abs(mp.nint(r[k] * mp.mpf(2) ** e)) < 2 ** 31 - 8 for r in rows)
    e1 = 60
    while not fits(1, e1):
        e1 -= 1
    sh = 12
    while sh > 0 and not all(fits(k, e1 + (k - 1) * sh) for k in range(2, n + 1)):
        sh -= 1
    assert all(fits(k, e1 + (k - 1) * sh) for k in range(2, n + 1))
    assert e1 >= 35
    return e1, sh


def set_c0(words, n, c0):
    """c0 with 35 fraction bits: the top 32 bits in column 0, the three lowest in column n."""
    words = list(words)
    words[0] = c0 >> 3
    words[n] = (words[n] & ~7) | (c0 & 7)
    return words


def quantise(row, n, e1, sh):
    c0 = int(mp.nint(row[0] * mp.mpf(2) ** 35))
    words = [c0 >> 3]
    for k in range(1, n + 1):
        words.append(int(mp.nint(row[k] * mp.mpf(2) ** (e1 + (k - 1) * sh))))
    return set_c0(words, n, c0)


def c0_of(words, n):
    return (words[0] << 3) | (words[n] & 7)


def make_builder(rule):
    name, f, w, nrows, n, zero, bound, what = rule

    def build(points):
        rows = [tg.cheb_fit(lambda u: f(i * w + w * (u + mp.mpf(1) / 2)), n) for i in range(nrows)]
        e1, sh = scales(rows, n)
        words = [quantise(r, n, e1, sh) for r in rows]
        if zero:
            # r(t = 0) = 0 exactly: c0 takes the difference the other terms leave there
            c0 = c0_of(words[0], n)
            words[0] = set_c0(words[0], n, c0 - tg.seg_poly35(words[0], n, e1, sh, 0, False))
            assert tg.seg_poly35(words[0], n, e1, sh, 0, True) == 0
        words = [[v & tg.M32 for v in r] for r in words]
        [(worst, at)] = tg.worst_errors(
            nrows, tg.grid(points), lambda i, h: f(i * w + w * mp.mpf(h) / 2 ** 32) * 2 ** 32,
            lambda i, h: mp.mpf(tg.seg_poly35(words[i], n, e1, sh, h, zero)) / 8)
        assert worst <= bound, f"{name}: {float(worst):.4f} units of 2^-32 exceed {bound}"
        print(f"{name}: E1 {e1} SH {sh}, worst at row {at[0]} h {at[1]:#010x}", file=sys.stderr)
        terms = " + ".join(["c0", "c1 u"] + [f"c{k} u^{k}" for k in range(2, n + 1)])
        body = [
            f"{what};",
            "row i at t = (i + 1/2 + u) times the segment's width, u in [-1/2, 1/2):",
            f"  f(t) ~= {terms},",
            "evaluated by seg_poly35 with the offset h = (u + 1/2) 2^32 and 35 fraction bits.",
            f"Scales: E1 = {e1}, SH = {sh}; column k >= 1 holds round(c_k 2^(E1 + (k - 1) SH)),",
            "column 0 the top 32 bits of round(c0 2^35), whose three lowest bits ride in the",
            f"lowest bits of c{n}.",
            f"Fit: on each segment the interpolant of degree {n} at the {n + 1} Chebyshev nodes,",
            "in mpmath; each coefficient times its scale rounded to nearest.",
        ]
        if zero:
            body += ["Row 0's c0 makes the value exactly 0 at t = 0 (the kernel holds it at 0",
                     "or above)."]
        body.append(f"Stated bound: {bound} units of 2^-32 (the generator fails above it).")
        measured = [f"Measured, the kernel at {len(tg.grid(points))} offsets of each row: "
                    f"{float(worst):.4f} units of 2^-32"]
        cols = "c0 (unsigned) " + " ".join(f"c{k}" for k in range(1, n + 1))
        stem = name[3:]  # atan_tab
        purpose = (f"{name}: {what.split(',')[0]} on {nrows} segments, degree-{n} coefficients "
                   "(generated).")
        table = tg.Table(name, stem, purpose, body, measured, cols, words, "braced",
                         "/usr/bin/python3 tools/gen/gen_angle_tables.py")
        cap = stem[:-4].capitalize()  # Atan
        return table, {f"k{cap}E1": e1, f"k{cap}Sh": sh}

    return build


BUILDERS = [make_builder(t) for t in TABLES]

if __name__ == "__main__":
    sys.exit(tg.run(BUILDERS, sys.argv[1:]))
