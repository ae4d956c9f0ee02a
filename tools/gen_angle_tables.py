#!/usr/bin/env python3
# Fits the segment tables of the inverse-trigonometric and tangent kernels and prints them as C++.
# SPDX-License-Identifier: MIT
"""Generator of qv_atan_tab, qv_asin_tab, qv_tan_tab, qv_cot_tab and qv_acos_tab.

Every table approximates one function f on consecutive segments [t_i, t_i + w) of its domain by
a polynomial in the centred offset u in [-1/2, 1/2) (t = t_i + w (u + 1/2)):

    p_i(u) = c0 + c1 u + c2 u^2 + ... + cn u^n

fitted by interpolation at the Chebyshev nodes of the segment (close to the minimax
polynomial). The words are evaluated in 32-bit integers exactly as the C++ kernel
(src/quorvel.cpp, seg_poly35) does, every product one signed 32x32 -> 64-bit multiplication:

    u32   the offset as a 32-bit fraction with its top bit flipped, read as signed: u 2^32
    acc   = C[n]
    acc   = C[k] + (floor(acc * u32 / 2^32) >> SH)     k = n-1 .. 1, arithmetic shifts
    r     = c0 + (floor(acc * u32 / 2^32) >> (E1 - 35)),   c0 = (C[0] << 3) | (C[n] & 7)

Column k >= 1 holds round(c_k 2^(E1 + (k - 1) SH)) as a signed word. Column 0 holds the top 32
bits of round(c0 2^35); its three lowest bits ride in the lowest bits of column n, where they
are worth 2^-50 or less. r is f with 35 fraction bits. Where f starts at 0 (atan, asin, tan and
the acos factor, at t = 0) c0 of the first row is moved so that r is exactly 0 there, and the
kernel holds r at 0 or above. The script picks E1 and SH as large as the words allow, evaluates the integer kernel
on a dense grid of every segment (each end included) against mpmath at 120 bits, and prints
the worst error in units of 2^-32 with each table: that is the bound the unit test checks again.

Usage: python3 tools/gen_angle_tables.py [--check]   (--check: fewer grid points, no output
of the tables, exit status 1 if a bound is not met)
"""
import sys

import mpmath as mp

mp.mp.prec = 120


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


# name, function, segment width, rows, degree, starts at f = 0, bound (units of 2^-32)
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


def cheb_fit(g, n):
    """Coefficients in u of the degree-n interpolant of g on [-1/2, 1/2] at Chebyshev nodes."""
    nodes = [-mp.cos((2 * j + 1) * mp.pi / (2 * (n + 1))) / 2 for j in range(n + 1)]
    a = mp.matrix([[x ** k for k in range(n + 1)] for x in nodes])
    b = mp.matrix([g(x) for x in nodes])
    return list(mp.lu_solve(a, b))


def fit_segment(f, t0, w, n):
    return cheb_fit(lambda u: f(t0 + w * (u + mp.mpf(1) / 2)), n)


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


def quantise(row, n, e1, sh):
    c0 = int(mp.nint(row[0] * mp.mpf(2) ** 35))
    words = [c0 >> 3]
    for k in range(1, n + 1):
        words.append(int(mp.nint(row[k] * mp.mpf(2) ** (e1 + (k - 1) * sh))))
    return set_c0(words, n, c0)


def set_c0(words, n, c0):
    """c0 with 35 fraction bits: the top 32 bits in column 0, the three lowest in column n."""
    words = list(words)
    words[0] = c0 >> 3
    words[n] = (words[n] & ~7) | (c0 & 7)
    return words


def evaluate(words, n, e1, sh, h32, clamp=False, raw=False):
    """The kernel's value with 35 fraction bits (raw: the signed sum, before the hold at 0)."""
    u = h32 - 2 ** 31
    acc = words[n]
    for k in range(n - 1, 0, -1):
        acc = words[k] + (((acc * u) >> 32) >> sh)
        assert -2 ** 31 <= acc < 2 ** 31
    d = ((acc * u) >> 32) >> (e1 - 35)
    r = ((words[0] << 3) | (words[n] & 7)) + d
    if raw:
        return r
    if clamp and r < 0:
        r = 0
    assert 0 <= r <= 2 ** 35
    return r


def grid(points):
    pts = {0, 2 ** 32 - 1}
    for j in range(1, points):
        pts.add(j * (2 ** 32) // points)
    # a few points near each end
    for d in range(1, 64):
        pts.add(d * 977)
        pts.add(2 ** 32 - d * 1013)
    return sorted(pts)


def build(row, points):
    name, f, w, nrows, n, zero, bound, what = row
    rows = [fit_segment(f, i * w, w, n) for i in range(nrows)]
    e1, sh = scales(rows, n)
    words = [quantise(r, n, e1, sh) for r in rows]
    if zero:
        # r(t = 0) = 0 exactly: c0 takes the difference the other terms leave there
        c0 = (words[0][0] << 3) | (words[0][n] & 7)
        words[0] = set_c0(words[0], n, c0 - evaluate(words[0], n, e1, sh, 0, raw=True))
        assert evaluate(words[0], n, e1, sh, 0) == 0
    worst, at = 0.0, None
    g = grid(points)
    for i in range(nrows):
        for h32 in g:
            r = mp.mpf(evaluate(words[i], n, e1, sh, h32, zero)) / 8
            exact = f(i * w + w * mp.mpf(h32) / 2 ** 32) * 2 ** 32
            err = float(abs(r - exact))
            if err > worst:
                worst, at = err, (i, h32)
    return dict(name=name, what=what, n=n, e1=e1, sh=sh, words=words, worst=worst, at=at,
                bound=bound, nrows=nrows, zero=zero)


def hexword(v):
    return "0x%08xu" % (v & 0xFFFFFFFF)


def emit(t):
    n = t["n"]
    print(f"/* {t['what']}: degree {n}, E1 = {t['e1']}, SH = {t['sh']}.")
    print(f" * Worst kernel error over the grid: {t['worst']:.3f} units of 2^-32 "
          f"(bound {t['bound']}). */")
    cols = "c0 (unsigned) " + " ".join(f"c{k}" for k in range(1, n + 1))
    print(f"extern constexpr std::array<std::array<std::uint32_t, {n + 1}>, {t['nrows']}> "
          f"{t['name']} = {{{{")
    print(f"    /* {cols} */")
    for w in t["words"]:
        print("    {{" + ", ".join(hexword(v) for v in w) + "}},")
    print("}};")
    stem = t["name"][3:-4].capitalize()  # qv_atan_tab: Atan
    print(f"constexpr int k{stem}E1 = {t['e1']}, k{stem}Sh = {t['sh']};")
    print()


def main():
    check = "--check" in sys.argv
    points = 1024 if check else 8192
    ok = True
    for row in TABLES:
        t = build(row, points)
        if not check:
            emit(t)
        print(f"// {t['name']}: E1 {t['e1']} SH {t['sh']} worst {t['worst']:.4f} at {t['at']}",
              file=sys.stderr)
        ok &= t["worst"] <= t["bound"]
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
