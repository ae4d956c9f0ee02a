#!/usr/bin/env python3
# Fits the segment tables of the inverse-trigonometric and tangent kernels and prints them as C++.
# SPDX-License-Identifier: MIT
"""Generator of qv_atan_tab, qv_asin_tab, qv_tan_tab, qv_cot_tab and qv_acos_tab.

Every table approximates one function f on consecutive segments [t_i, t_i + w) of its domain by
a polynomial in the offset h in [0, 1) (t = t_i + w h):

    p_i(h) = c0 + c1 h + c2 h^2 + ... + cn h^n

fitted by interpolation at the Chebyshev nodes of the segment (close to the minimax polynomial);
on a segment that starts at a zero of f (t_i = 0 for atan, asin, tan) c0 is pinned to 0, so that
f(0) comes out exactly. The words are evaluated in 32-bit integers exactly as the C++ kernel
(src/quorvel.cpp, poly_eval) does:

    h32   offset as a 32-bit fraction (unsigned), hs = h32 >> 1 (31 fraction bits, non-negative)
    acc   = C[n]
    acc   = C[k] + (floor(acc * hs / 2^32) >> SH)     k = n-1 .. 1, signed, arithmetic shifts
    D     = hi(acc * h32) >> (E1 - 35)                 (acc >= 0 on every segment)
    r     = c0 + D, or c0 - D for a falling function (the table holds the fall), where
            c0 = (C[0] << 3) | (C[n] & 7)

Column k >= 1 holds round(a_k 2^(E1 + (k - 1)(SH + 1))) as a signed word. Column 0 holds the
top 32 bits of round(a_0 2^35); its three lowest bits ride in the lowest bits of column n,
where they are worth 2^-50 or less. r is f with 35 fraction bits. The script picks E1 and SH as
large as the words allow, evaluates the integer kernel on a dense grid of every segment (each
end included) against mpmath at 120 bits, and prints the worst error in units of 2^-32 with
each table: that is the bound the unit test checks again.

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


# name, function, segment width, rows, degree, falling, pinned zero at t = 0, bound (units 2^-32)
TABLES = [
    ("qv_atan_tab", atan_f, mp.mpf(1) / 32, 32, 4, False, True, 0.40,
     "atan(t), t in [0, 1], 32 segments of 1/32"),
    ("qv_asin_tab", asin_f, mp.mpf(1) / 64, 33, 4, False, True, 0.30,
     "asin(s), s in [0, 33/64), 33 segments of 1/64"),
    ("qv_tan_tab", tan_f, mp.mpf(1) / 64, 32, 4, False, True, 0.55,
     "tan(w pi/2), w in [0, 1/2) quarter turns, 32 segments of 1/64"),
    ("qv_cot_tab", cot_f, mp.mpf(1) / 32, 17, 4, True, False, 0.30,
     "e cot(e pi/2), e in [0, 17/32) quarter turns, 17 segments of 1/32"),
    ("qv_acos_tab", acos_f, mp.mpf(1) / 32, 16, 3, False, False, 0.30,
     "acos(1 - z) / sqrt(2 z) - 1, z in [0, 1/2), 16 segments of 1/32"),
]


def cheb_fit(g, n):
    """Monomial coefficients of the degree-n interpolant of g on [0, 1] at Chebyshev nodes."""
    nodes = [(1 - mp.cos((2 * j + 1) * mp.pi / (2 * (n + 1)))) / 2 for j in range(n + 1)]
    a = mp.matrix([[x ** k for k in range(n + 1)] for x in nodes])
    b = mp.matrix([g(x) for x in nodes])
    return list(mp.lu_solve(a, b))


def fit_segment(f, t0, w, n, falling, pinned):
    if pinned:
        # f(t0) = 0: fit q(h) = f(t0 + w h) / h with degree n - 1, c0 = 0
        def q(h):
            return f(t0 + w * h) / h
        return [mp.mpf(0)] + cheb_fit(q, n - 1)
    c = cheb_fit(lambda h: f(t0 + w * h), n)
    return [-x for x in c] if falling else c


def scales(rows, n):
    """E1 and SH: the largest E1 that keeps column 1 within a signed word, then the largest SH
    that keeps every higher column within one too."""
    def fits(k, e):
        return all(abs(mp.nint(r[k] * mp.mpf(2) ** e)) < 2 ** 31 - 1 for r in rows)
    e1 = 60
    while not fits(1, e1):
        e1 -= 1
    sh = 8
    while sh > 0 and not all(fits(k, e1 + (k - 1) * (sh + 1)) for k in range(2, n + 1)):
        sh -= 1
    assert all(fits(k, e1 + (k - 1) * (sh + 1)) for k in range(2, n + 1))
    assert e1 >= 33
    return e1, sh


def quantise(row, n, e1, sh, falling):
    c0 = int(mp.nint((-row[0] if falling else row[0]) * mp.mpf(2) ** 35))
    words = [c0 >> 3]
    for k in range(1, n + 1):
        words.append(int(mp.nint(row[k] * mp.mpf(2) ** (e1 + (k - 1) * (sh + 1)))))
    # the three bits of c0 below 2^-32 ride in the lowest bits of cn (worth 2^-50 or less there)
    words[n] = (words[n] & ~7) | (c0 & 7)
    return words


def evaluate(words, n, e1, sh, falling, h32):
    """The kernel's value with 35 fraction bits."""
    hs = h32 >> 1
    acc = words[n]
    for k in range(n - 1, 0, -1):
        acc = words[k] + (((acc * hs) >> 32) >> sh)
        assert -2 ** 31 <= acc < 2 ** 31
    assert acc >= 0
    d = ((acc * h32) >> 32) >> (e1 - 35)
    c0 = (words[0] << 3) | (words[n] & 7)
    r = c0 - d if falling else c0 + d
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


def build(spec, points):
    name, f, w, nrows, n, falling, pinned, bound, what = spec
    rows = [fit_segment(f, i * w, w, n, falling, pinned and i == 0) for i in range(nrows)]
    e1, sh = scales(rows, n)
    words = [quantise(r, n, e1, sh, falling) for r in rows]
    worst, at = 0.0, None
    g = grid(points)
    for i in range(nrows):
        for h32 in g:
            r = mp.mpf(evaluate(words[i], n, e1, sh, falling, h32)) / 8
            exact = f(i * w + w * mp.mpf(h32) / 2 ** 32) * 2 ** 32
            err = float(abs(r - exact))
            if err > worst:
                worst, at = err, (i, h32)
    return dict(name=name, what=what, n=n, e1=e1, sh=sh, falling=falling, words=words,
                worst=worst, at=at, bound=bound, nrows=nrows)


def hexword(v):
    return "0x%08xu" % (v & 0xFFFFFFFF)


def emit(t):
    n = t["n"]
    print(f"/* {t['what']}: degree {n}, E1 = {t['e1']}, SH = {t['sh']}.")
    if t["falling"]:
        print(" * Falling: the rows hold f(t_i) and the fall f(t_i) - f(t).")
    print(f" * Worst kernel error over the grid: {t['worst']:.3f} units of 2^-32 "
          f"(bound {t['bound']}). */")
    cols = "c0 (unsigned) " + " ".join(f"c{k}" for k in range(1, n + 1))
    print(f"extern constexpr std::array<std::array<std::uint32_t, {n + 1}>, {t['nrows']}> "
          f"{t['name']} = {{{{")
    print(f"    /* {cols} */")
    for w in t["words"]:
        print("    {{" + ", ".join(hexword(v) for v in w) + "}},")
    print("}};")
    print()


def main():
    check = "--check" in sys.argv
    points = 1024 if check else 8192
    ok = True
    for spec in TABLES:
        t = build(spec, points)
        if not check:
            emit(t)
        print(f"// {t['name']}: E1 {t['e1']} SH {t['sh']} worst {t['worst']:.4f} at {t['at']}",
              file=sys.stderr)
        ok &= t["worst"] <= t["bound"]
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
