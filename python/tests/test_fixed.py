# Fixed against the C++ layer: the same operands through quorvel.hpp (qvpy_cpp_cases) and Fixed.
# SPDX-License-Identifier: MIT
import math
import os
import struct
import subprocess

import numpy as np
import pytest

import quorvel as q
from quorvel import Fixed

FRACS = [0, 1, 8, 15, 16, 24, 30, 31]
EDGES = [0, 1, -1, 2, -2, 3, 0x7FFFFFFF, -0x80000000, 0x7FFFFFFE, -0x7FFFFFFF, 0x8000, -0x8000,
         0x10000, -0x10000, 0x18000, -0x18000, 0x7FFF, 46341, -46341, 0x40000000, -0x40000000]


def words(seed, n):
    """Edge words and random ones spread over every bit length, either sign."""
    rng = np.random.default_rng(seed)
    bits = rng.integers(0, 33, n)
    v = (rng.integers(0, 1 << 32, n, dtype=np.uint64) & ((np.uint64(1) << bits.astype(np.uint64))
                                                         - np.uint64(1))).astype(np.int64)
    v = np.where(rng.integers(0, 2, n) == 1, -v, v)
    v = np.clip(v, -(1 << 31), (1 << 31) - 1)
    return np.concatenate([np.array(EDGES, np.int64), v]).astype(np.int32)


def cpp(lines):
    out = subprocess.run([os.environ["QVPY_CPP_CASES"]], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout.split("\n")
    assert len(out) == len(lines) + 1 and "?" not in out, "helper could not run every case"
    return out[:-1]


def pairs(seed, n=300):
    """Every pair of edge words, then random pairs."""
    e = np.array(EDGES, np.int32)
    a, b = np.repeat(e, len(e)), np.tile(e, len(e))
    return np.concatenate([a, words(seed, n)]), np.concatenate([b, words(seed + 1, n)])


BINARY = {"add": lambda x, y: x + y, "sub": lambda x, y: x - y, "mul": lambda x, y: x * y,
          "div": lambda x, y: x / y}


@pytest.mark.parametrize("frac", FRACS)
def test_operators_of_two_values(frac):
    """+ - * / and the order, over edge and random pairs (a zero divisor included: qv_divx's
    documented INT32_MAX / INT32_MIN / 0)."""
    a, b = pairs(frac)
    x, y = Fixed.from_raw(a, frac), Fixed.from_raw(b, frac)
    for op, fn in BINARY.items():
        want = cpp(["%s %d %d %d" % (op, frac, i, j) for i, j in zip(a, b)])
        np.testing.assert_array_equal(fn(x, y).raw, np.array(want, np.int64), err_msg=op)
    want = np.array(cpp(["cmp %d %d %d" % (frac, i, j) for i, j in zip(a, b)]), np.int64)
    np.testing.assert_array_equal(x < y, want < 0)
    np.testing.assert_array_equal(x == y, want == 0)
    np.testing.assert_array_equal(x >= y, want >= 0)


WHOLE = [0, 1, -1, 2, 3, -7, 1000, 40000, -40000, 65536, 1 << 31, -(1 << 31), (1 << 31) - 1,
         (1 << 32) + 5, -(1 << 40), (1 << 62), -(1 << 63)]


@pytest.mark.parametrize("frac", FRACS)
def test_operators_with_whole_numbers(frac):
    """a + n, a - n, n - a, a * n, a / n and a <=> n for whole numbers of any size, wider than
    32 bits too (n - a and a * n keep n modulo 2^32; a / n is 0 or +-1 beyond 32 bits)."""
    a = words(100 + frac, 40)
    x = Fixed.from_raw(a, frac)
    for n in WHOLE:
        got = {"addn": x + n, "subn": x - n, "nsub": n - x, "muln": x * n, "muln_r": n * x}
        if n:
            got["divn"] = x / n
        for op, v in got.items():
            want = cpp(["%s %d %d %d" % (op.replace("_r", ""), frac, i, n) for i in a])
            np.testing.assert_array_equal(v.raw, np.array(want, np.int64), err_msg="%s %d" % (op, n))
        want = np.array(cpp(["cmpn %d %d %d" % (frac, i, n) for i in a]), np.int64)
        np.testing.assert_array_equal(x < n, want < 0, err_msg="< %d" % n)
        np.testing.assert_array_equal(x == n, want == 0, err_msg="== %d" % n)
        np.testing.assert_array_equal(x > n, want > 0, err_msg="> %d" % n)
    # A NumPy array of whole numbers works elementwise, the Fixed on either side.
    n = np.array(WHOLE[:12], np.int64)
    y = Fixed.from_raw(a[:12], frac)
    want = cpp(["nsub %d %d %d" % (frac, i, k) for i, k in zip(a[:12], n)])
    np.testing.assert_array_equal((n - y).raw, np.array(want, np.int64))


@pytest.mark.parametrize("frac", FRACS)
def test_one_value_operations(frac):
    """Negation, abs, floor/round/ceil, to_float (bits), to(g), text with every place count."""
    a = words(200 + frac, 200)
    x = Fixed.from_raw(a, frac)
    table = {"neg": (-x).raw, "abs": abs(x).raw, "floor": x.floor(), "round": x.round(),
             "ceil": x.ceil(), "tod": x.to_float().view(np.uint64).astype(np.int64)}
    for op, v in table.items():
        want = cpp(["%s %d %d" % (op, frac, i) for i in a])
        conv = [np.uint64(int(w)).astype(np.int64) for w in want] if op == "tod" else want
        np.testing.assert_array_equal(v, np.array(conv, np.int64), err_msg=op)
    for g in FRACS:
        want = cpp(["to %d %d %d" % (frac, i, g) for i in a])
        np.testing.assert_array_equal(x.to(g).raw, np.array(want, np.int64), err_msg="to %d" % g)
    for places in (0, 1, 3, math.ceil(frac * math.log10(2)), 12):
        want = cpp(["text %d %d %d" % (frac, i, places) for i in a])
        assert list(x.to_text(places)) == want


@pytest.mark.parametrize("frac", FRACS)
def test_from_float(frac):
    """Fixed(float, frac) is from_double: ties away from zero, saturation, NaN 0."""
    rng = np.random.default_rng(300 + frac)
    special = [0.0, -0.0, 0.5, -0.5, 1.5, -2.5, 1e300, -1e300, math.inf, -math.inf, math.nan,
               0.49999999999999994, 32767.5 / 2 ** 16, 2.0 ** (31 - frac), -(2.0 ** (31 - frac))]
    v = np.concatenate([special, (rng.integers(-(1 << 40), 1 << 40, 300) + 0.5) / 2.0 ** (frac + 9),
                        rng.standard_normal(200) * 2.0 ** rng.integers(-20, 40, 200)])
    bits = v.view(np.int64)
    want = cpp(["fromd %d %d" % (frac, b) for b in bits])
    np.testing.assert_array_equal(Fixed(v, frac).raw, np.array(want, np.int64))


def test_pow_and_mixed_formats():
    """a ** y with y in another format; quorvel.mul / quorvel.div choose the result's count."""
    rng = np.random.default_rng(7)
    for f, g, h in [(16, 16, 16), (16, 8, 24), (24, 16, 8), (8, 30, 1), (30, 31, 30), (0, 15, 15)]:
        a = words(400 + f, 60)
        b = words(401 + g, 60)
        x = Fixed.from_raw(a, g)
        y = Fixed.from_raw(b, h)
        if f <= g + h:
            want = cpp(["mulr %d %d %d %d %d" % (f, i, j, g, h) for i, j in zip(a, b)])
            np.testing.assert_array_equal(q.mul(x, y, f).raw, np.array(want, np.int64))
        if 0 <= f + h - g <= 31:
            want = cpp(["divr %d %d %d %d %d" % (f, i, j, g, h) for i, j in zip(a, b)])
            np.testing.assert_array_equal(q.div(x, y, f).raw, np.array(want, np.int64))
        base = np.abs(a.astype(np.int64)).clip(0, 0x7FFFFFFF).astype(np.int32)
        e = Fixed.from_raw(rng.integers(-(4 << h), 4 << h, len(a)).clip(-(1 << 31), (1 << 31) - 1), h)
        p = Fixed.from_raw(base, g) ** e
        want = cpp(["pow %d %d %d %d" % (g, i, j, h) for i, j in zip(base, e.raw)])
        np.testing.assert_array_equal(p.raw, np.array(want, np.int64))


def test_mixing_formats_and_floats_is_an_error():
    a, b = Fixed(1, 16), Fixed(1, 8)
    for op in (lambda: a + b, lambda: a * b, lambda: a < b, lambda: a + 1.5, lambda: 2.0 * a,
               lambda: a + True, lambda: a.hypot(b)):
        with pytest.raises(TypeError):
            op()
    with pytest.raises(ValueError):
        Fixed(1, 32)


@pytest.mark.parametrize("frac", FRACS)
def test_repr_reads_back(frac):
    """repr is Fixed(text, frac) and evaluates to the same words, every sign and size."""
    x = Fixed.from_raw(words(500 + frac, 2000), frac)
    back = eval(repr(x), {"Fixed": Fixed})
    np.testing.assert_array_equal(back.raw, x.raw)
    one = x[3]
    assert eval(repr(one), {"Fixed": Fixed}).raw == one.raw
    assert repr(Fixed.from_raw(np.array([[1, 2], [3, 4]]), frac)).count("[") == 3


def test_functions_as_methods():
    """Methods call the function of the same family with the value's count; errors per element
    over arrays, a QuorvelError for a scalar."""
    x = Fixed(np.array([-1.0, 0.0, 0.25, 2.0]), 16)
    np.testing.assert_array_equal(x.sqrt().raw, q.sqrtx(x.raw, 16).value)
    np.testing.assert_array_equal(x.sqrt().errno, [33, 0, 0, 0])
    np.testing.assert_array_equal(x.log().errno, [33, 33, 0, 0])
    np.testing.assert_array_equal(x.sin().raw, q.sinx(x.raw, 16).value)
    assert x.sin().errno.tolist() == [0, 0, 0, 0]
    assert q.atan2(Fixed(1, 16), Fixed(1, 16)).raw == 51472
    with pytest.raises(q.QuorvelError) as e:
        Fixed(-1, 16).sqrt()
    assert e.value.errname == "EDOM" and e.value.errno == 33
    with pytest.raises(q.QuorvelError) as e:
        Fixed("1e400", 16)
    assert e.value.errname == "ERANGE"
    t = Fixed(["1.5", "x", "1e400", " -2"], 16)
    assert t.errno.tolist() == [0, 22, 34, 0] and t.raw.tolist() == [98304, 0, 0x7FFFFFFF, -131072]
