#!/usr/bin/env python3
# constants.py: the 62-fraction-bit words behind qv::pi_v, e_v, ... in src/quorvel.hpp.
# SPDX-License-Identifier: MIT
"""Prints floor(c * 2^62) of each mathematical constant of quorvel.hpp, computed with 200-bit
mpmath arithmetic, as the C++ lines of the header's detail block.

Every constant is below 4, so the word fits in 64 bits. The header rounds a word W to F
fraction bits as floor(W / 2^(62 - F) + 1/2). That is the correctly rounded c * 2^F: with
k = 62 - F and W = c 2^62 - r (0 <= r < 1), W + 2^(k-1) is an integer, so adding r < 1 cannot
carry it past the next multiple of 2^k. The constants are irrational, so no tie arises.

With --check, also verifies every word against a 400-bit recomputation and prints, per constant,
the last format in which it fits 32 bits."""
import sys

import mpmath

CONSTANTS = [
    ("pi", "pi", lambda: mpmath.pi),
    ("e", "e", lambda: mpmath.e),
    ("ln2", "ln 2", lambda: mpmath.log(2)),
    ("ln10", "ln 10", lambda: mpmath.log(10)),
    ("sqrt2", "sqrt 2", lambda: mpmath.sqrt(2)),
    ("inv_pi", "1 / pi", lambda: 1 / mpmath.pi),
    ("half_pi", "pi / 2", lambda: mpmath.pi / 2),
]


def word(fn, prec):
    mpmath.mp.prec = prec
    return int(mpmath.floor(fn() * mpmath.mpf(2) ** 62))


def main():
    for name, text, fn in CONSTANTS:
        w = word(fn, 200)
        print(f"inline constexpr std::uint64_t {name}_q62 = 0x{w:016X}u; /* {text} */")
    if "--check" in sys.argv[1:]:
        for name, _, fn in CONSTANTS:
            w = word(fn, 200)
            assert w == word(fn, 400), name
            last = max(f for f in range(32) if ((w >> (61 - f)) + 1) >> 1 <= 2**31 - 1)
            print(f"{name}: fits fixed<0> to fixed<{last}>")
    return 0


if __name__ == "__main__":
    sys.exit(main())
