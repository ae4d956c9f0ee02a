#!/usr/bin/env python3
# check_reference.py: compares the exhaustive engine's references with mpmath at 60 digits.
# SPDX-License-Identifier: MIT
#
#   qvcalc_refdump [N] | python3 tools/check/check_reference.py
#
# Reads the lines of qvcalc_refdump (function frac x double long-double, hex floats), computes
# the true value in units of 2^-frac with mpmath, and prints per function the largest distance
# of each reference from it in units, over the results that fit 32 bits (|value| < 2^31 units).
# Fails if the double is off by 1e-5 units or the long double by 1e-8 units anywhere there:
# the engine's recheck margin and the precision its records are printed with.
import sys

import mpmath

mpmath.mp.dps = 60


def hexfloat(text):
    """An exact mpf from a C hex float (%a / %La), also inf and nan."""
    t = text.lower()
    if t in ("inf", "-inf", "nan", "-nan"):
        return None
    sign = -1 if t.startswith("-") else 1
    t = t.lstrip("+-")
    mant, exp = t[2:].split("p")
    whole, _, frac = mant.partition(".")
    digits = int(whole + frac, 16)
    return sign * mpmath.ldexp(mpmath.mpf(digits), int(exp) - 4 * len(frac))


def truth(fn, frac, x):
    v = mpmath.ldexp(mpmath.mpf(x), -frac)
    f = {
        "inv": lambda: 1 / v,
        "sqrt": lambda: mpmath.sqrt(v),
        "isqrt": lambda: 1 / mpmath.sqrt(v),
        "exp2": lambda: mpmath.power(2, v),
        "exp": lambda: mpmath.exp(v),
        "exp10": lambda: mpmath.power(10, v),
        "log2": lambda: mpmath.log(v, 2),
        "log": lambda: mpmath.log(v),
        "log10": lambda: mpmath.log10(v),
        "sin": lambda: mpmath.sin(v),
        "cos": lambda: mpmath.cos(v),
        "atan": lambda: mpmath.atan(v),
        "asin": lambda: mpmath.asin(v),
        "acos": lambda: mpmath.acos(v),
        "tan": lambda: mpmath.tan(v),
    }[fn]
    return mpmath.ldexp(f(), frac)


def main():
    worst = {}
    lines = 0
    for line in sys.stdin:
        fn, frac, x, d, l = line.split()
        frac, x = int(frac), int(x)
        t = truth(fn, frac, x)
        lines += 1
        if abs(t) >= 2**31:
            continue
        w = worst.setdefault(fn, [0, 0, None, None])
        for k, ref in ((0, d), (1, l)):
            r = hexfloat(ref)
            dev = abs(r - t) if r is not None else mpmath.inf
            if dev > w[k]:
                w[k] = dev
                w[2 + k] = (frac, x)
    bad = False
    print(f"{lines} references checked against mpmath ({mpmath.mp.dps} digits)")
    print("function  double (units, at frac/x)           long double (units, at frac/x)")
    for fn, (dd, dl, ad, al) in worst.items():
        print(f"{fn:8s}  {float(dd):.3e} {str(ad):22s}  {float(dl):.3e} {str(al)}")
        bad = bad or dd > 1e-5 or dl > 1e-8
    if bad:
        print("FAIL: a reference is further from the truth than the engine allows")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
