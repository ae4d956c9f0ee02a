# The raw functions of the package: exact cases per family, errors, broadcasting, the catalogue.
# SPDX-License-Identifier: MIT
import ctypes
import errno
import os
import re

import numpy as np
import pytest

import quorvel as q

EDOM, EINVAL, ERANGE = errno.EDOM, errno.EINVAL, errno.ERANGE
I32MIN, I32MAX = -(1 << 31), (1 << 31) - 1

# (function, arguments, value, errno): the worked examples of quorvel.h and the error edges.
CASES = [
    # value model
    ("itox", (1, 31), I32MIN, 0), ("itox", (-3, 16), -196608, 0),
    ("xtoi", (-98304, 16), -2, 0), ("floorx", (-98304, 16), -2, 0),
    ("roundx", (-98304, 16), -1, 0), ("roundx", (163840, 16), 3, 0), ("roundx", (7, 32), 0, 0),
    ("ceilx", (-98304, 16), -1, 0), ("ceilx", (98305, 16), 2, 0),
    ("xtox", (98304, 16, 8), 384, 0), ("xtox", (-1, 1, 0), 0, 0), ("xtox", (1 << 30, 0, 2), 0, 0),
    ("addx", (I32MAX, 1), I32MIN, 0), ("subx", (I32MIN, 1), I32MAX, 0),
    # multiplication and division
    ("mulx", (98304, 98304, 16), 147456, 0), ("mulx", (3, 1, 1), 2, 0), ("mulx", (-3, 1, 1), -1, 0),
    ("divx", (65536, 196608, 16), 21845, 0), ("divx", (1, 2, 0), 1, 0), ("divx", (-1, 2, 0), -1, 0),
    ("divx", (5, 0, 16), I32MAX, 0), ("divx", (-5, 0, 16), I32MIN, 0),
    ("invx", (0, 16), 0, EDOM), ("invx", (5, 32), 0, EDOM), ("invx", (65536, 16), 65536, 0),
    ("addx_sat", (I32MAX, 1), I32MAX, 0), ("subx_sat", (0, I32MIN), I32MAX, 0),
    ("mulx_sat", (I32MIN, I32MIN, 31), I32MAX, 0), ("mulx_sat", (13107200, -13107200, 16), I32MIN, 0),
    ("divx_sat", (I32MAX, 1, 16), I32MAX, 0), ("divx_sat", (65536, 196608, 16), 21845, 0),
    # float conversions (never errno)
    ("ftox", (2.5, 0), 3, 0), ("ftox", (-2.5, 0), -3, 0), ("ftox", (8388609.0, 0), 8388610, 0),
    ("ftox", (1.0, 31), I32MAX, 0), ("ftox", (float("nan"), 8), 0, 0),
    ("dtox", (8388609.0, 0), 8388609, 0), ("dtox", (0.49999999999999994, 0), 1, 0),
    ("dtox", (-1e300, 4), I32MIN, 0), ("xtod", (-98304, 16), -1.5, 0),
    ("xtof", (16777219, 0), 16777220.0, 0), ("xtof", (I32MAX, 0), 2147483648.0, 0),
    # roots, exponentials, logarithms, power
    ("sqrtx", (100, 0), 9, 0), ("sqrtx", (4703, 3), 194, 0), ("sqrtx", (-1, 16), -1, EDOM),
    ("sqrtx", (4, 32), -1, EDOM), ("isqrtx", (0, 16), -1, EDOM),
    ("exp10x", (1, 0), 9, 0), ("exp2x", (63, 0), 0, 0), ("expx", (0, 40), -1, EDOM),
    ("log2x", (49152, 16), -27200, 0), ("log2x", (1, 27), 671088640, 0),
    ("logx", (0, 16), 0, EDOM), ("log10x", (-5, 16), 0, EDOM),
    ("powx", (2, 0, 30, 0), 1073741845, 0), ("powx", (0, 16, 0, 16), 0, 0),
    ("powx", (-1, 16, 1, 16), 0, EDOM), ("powx", (0, 16, -65536, 16), 0, EDOM),
    ("powx", (1, 32, 1, 16), 0, EDOM),
    # trigonometry
    ("sinx", (0, 31), 1, 0), ("sinx", (1, -1), 0, EDOM), ("cosx", (0, 40), 0, EDOM),
    ("atan2x", (1, 1, 16), 51472, 0), ("atan2x", (-3, -4, 16), -163715, 0),
    ("atan2x", (5, 0, 20), 1647099, 0), ("atan2x", (0, -1, 30), -921707870, 0),
    ("atanx", (65536, 16), 51472, 0), ("atanx", (-131072, 16), -72558, 0),
    ("atanx", (I32MAX, 0), 2, 0), ("asinx", (32768, 16), 34315, 0), ("asinx", (65537, 16), 0, EDOM),
    ("acosx", (-65536, 16), 205887, 0), ("acosx", (-1073741824, 30), -921707870, 0),
    ("tanx", (51472, 16), 65536, 0), ("tanx", (355, 0), 0, 0), ("tanx", (-102943, 16), -1770746726, 0),
    ("hypotx", (3, 4), 5, 0), ("hypotx", (65536, 65536), 92682, 0),
    ("hypotx", (I32MIN, I32MIN), -1257966796, 0),
    # text
    ("itoa", (I32MIN,), "-2147483648", 0), ("itoa", (0,), "0", 0),
    ("xtoa", (205887, 16, 4), "3.1416", 0), ("xtoa", (655360, 16, 2), "1.00e+01", 0),
    ("xtoa", (1, 31, 0), "4e-10", 0), ("xtoa", (-3, 1, 0), "-2", 0), ("xtoa", (42, 0, 0), "4e+01", 0),
    ("xtoa", (1, 32, 0), "", EINVAL), ("xtoa", (1, 16, -1), "", EINVAL),
    ("xtoa_fixed", (205887, 16, 4), "3.1416", 0), ("xtoa_fixed", (-1, 3, 2), "-0.13", 0),
    ("xtoa_fixed", (-1, 16, 2), "-0.00", 0), ("xtoa_fixed", (I32MIN, 31, 3), "-1.000", 0),
    ("xtoa_fixed", (7, 3, 0), "1", 0), ("xtoa_fixed", (7, -1, 0), "", EINVAL),
    ("atox", ("1234.5678", 16), 80908635, 0), ("atox", ("-0.5", 0), -1, 0),
    ("atox", ("2.5e-1", 2), 1, 0), ("atox", ("  7x", 0), 7, 0), ("atox", ("x", 0), 0, EINVAL),
    ("atox", ("1", 32), 0, EDOM), ("atox", ("1e400", 16), I32MAX, ERANGE),
    ("atox", ("-32768.00001", 16), I32MIN, ERANGE),
]


@pytest.mark.parametrize("name,args,value,err", CASES, ids=["%s%s" % (c[0], c[1]) for c in CASES])
def test_cases(name, args, value, err):
    """Each case three ways: the array call (value and errno), the scalar call (value, or the
    exception naming the errno) and the same case inside an array of others."""
    fn = q.functions[name]
    r = fn.arrays(args)
    assert r.value[()] == value if isinstance(value, str) else r.value == np.array(value, r.value.dtype)
    assert r.errno == err
    if err:
        with pytest.raises(q.QuorvelError) as e:
            fn(*args)
        assert e.value.errno == err and e.value.errname == errno.errorcode[err]
        assert e.value.errname in str(e.value) and "qv_" + name in str(e.value)
    else:
        got = fn(*args)
        assert got == value and type(got) is type(value) or (value != value and got != got)
    # Surrounded by valid neighbours: an error stays with its element, the others are computed.
    first = np.stack([np.asarray(args[0])] * 3)
    wide = fn(first, *args[1:])
    assert wide.errno.tolist() == [err] * 3
    assert np.asarray(wide.value).tolist() == [value] * 3 or value != value


SHORT = [((49152, 16), "0.75"), ((1, 16), "0.00002"), ((7, 3), "0.9"), ((1, 2), "0.3"),
         ((-629146, 16), "-9.6"), ((0, 5), "0"), ((I32MIN, 0), "-2147483648")]


@pytest.mark.skipif("xtoa_short" not in q.functions, reason="the library has no qv_xtoa_short")
def test_shortest_text():
    """qv_xtoa_short's examples, its error, and Fixed's repr and text using it."""
    for args, text in SHORT:
        assert q.xtoa_short(*args) == text
        assert repr(q.Fixed.from_raw(args[0], args[1])) == "Fixed(%r, %d)" % (text, args[1])
    assert q.xtoa_short(np.array([1, 2]), 32).errno.tolist() == [EINVAL, EINVAL]


# (function, arguments, stored word, flag): the overflow-reporting twins.
OVF = [("addx_ovf", (I32MAX, 1), I32MIN, 1), ("addx_ovf", (1, 2), 3, 0),
       ("subx_ovf", (I32MIN, 1), I32MAX, 1), ("subx_ovf", (-1, I32MAX), I32MIN, 0),
       ("mulx_ovf", (13107200, 13107200, 16), -1673527296, 1),
       ("mulx_ovf", (98304, 98304, 16), 147456, 0), ("divx_ovf", (5, 0, 16), I32MAX, 1),
       ("divx_ovf", (I32MAX, 1, 16), -65536, 1), ("divx_ovf", (65536, 196608, 16), 21845, 0),
       ("xtox_ovf", (1 << 16, 16, 31), I32MIN, 1), ("xtox_ovf", (I32MAX, 16, 0), 32768, 0)]


@pytest.mark.skipif("addx_ovf" not in q.functions, reason="the library has no _ovf functions")
@pytest.mark.parametrize("name,args,word,flag", OVF, ids=["%s%s" % (c[0], c[1]) for c in OVF])
def test_overflow_flags(name, args, word, flag):
    """Scalars give (word, flag); arrays a Result with the flag in overflow, the word the
    wrapping twin's."""
    assert q.functions[name](*args) == (word, flag)
    r = q.functions[name].arrays(args)
    assert (r.value, r.overflow, r.errno) == (word, flag, 0)
    twin = q.functions[name[:-4]](*args)
    assert twin == word


def test_every_catalogue_row_is_a_function():
    """The rows of catalogue.def, read here independently, are exactly the package's functions,
    in order, each with the row's shape."""
    with open(os.environ["QVPY_CATALOGUE"]) as f:
        rows = re.findall(r"^QV_CATALOGUE_ROW\(\s*(\w+),\s*(\w+)", f.read(), re.M)
    assert [(f.name, f.shape) for f in q.functions.values()] == rows
    for name in q.functions:
        assert getattr(q, name) is q.functions[name]
        assert q.exported("qv_" + name)
    assert not q.exported("qv_no_such_function")


def test_records_and_ends():
    """Optional outputs: invx/isqrtx records feed rdivx; atox's end offset."""
    x = np.array([3 << 16, 7 << 16, 0, -(5 << 16)], np.int32)
    r = q.invx(x, 16, record=True)
    assert r.errno.tolist() == [0, 0, EDOM, 0]
    # On the error the record keeps its first contents (0, 0 by default).
    assert r.record[0][2] == 0 and r.record[1][2] == 0
    a = np.array([9 << 16, 14 << 16, 1, 10 << 16], np.int32)
    np.testing.assert_array_equal(q.rdivx(a, r.record).value[[0, 1, 3]], [3 << 16, 2 << 16, -(2 << 16)])
    assert q.invx(3 << 16, 16, record=True) == (21845, tuple(int(v[0]) for v in r.record))
    assert q.isqrtx(4 << 16, 16, record=True)[0] == 32768
    e = q.atox(np.array(["1.5x", "  -2", "e5"]), 16, end=True)
    assert e.end.tolist() == [3, 4, 0] and e.errno.tolist() == [0, 0, EINVAL]
    assert q.atox("7 rest", 0, end=True) == (7, 1)
    assert q.invx(np.array([1]), 16).record is None  # asked for by name only
    with pytest.raises(TypeError):
        q.sinx(1, 16, record=True)


def test_arrays_broadcast_and_strides():
    """Any shapes that broadcast, strided views without copies, counts per element; the result
    equals element-by-element scalar calls."""
    x = np.arange(-50000, 50000, 7, dtype=np.int64).astype(np.int32)
    frac = np.array([[8], [16], [24]])
    r = q.sinx(x, frac)
    assert r.value.shape == (3, len(x))
    for i, f in enumerate((8, 16, 24)):
        np.testing.assert_array_equal(r.value[i], q.sinx(x, f).value)
        np.testing.assert_array_equal(r.value[i, ::997], [q.sinx(int(v), f) for v in x[::997]])
    np.testing.assert_array_equal(q.sinx(x[::3], 16).value, q.sinx(x, 16).value[::3])
    np.testing.assert_array_equal(q.sinx(x[::-2], 16).value, q.sinx(x, 16).value[::-2])
    m = x[:600].reshape(20, 30).T  # not contiguous
    np.testing.assert_array_equal(q.sinx(m, 16).value, q.sinx(x[:600], 16).value.reshape(20, 30).T)
    assert q.sinx(np.array([], np.int32), 16).value.shape == (0,)
    # Negative counts arrive as the unsigned values the library sees: out of range.
    assert q.sinx(np.array([1, 2]), -1).errno.tolist() == [EDOM, EDOM]


def test_argument_checks():
    with pytest.raises(OverflowError):
        q.sinx(1 << 31, 16)
    with pytest.raises(OverflowError):
        q.sinx(np.array([0, -(1 << 31) - 1]), 16)
    with pytest.raises(TypeError):
        q.sinx(1.5, 16)
    with pytest.raises(TypeError):
        q.sinx(1, 16, 3)
    with pytest.raises(TypeError):
        q.atox(5, 16)


def test_caller_errno_untouched():
    """The shim runs each call with errno cleared and restores the caller's value afterwards."""
    libc = ctypes.CDLL(None)
    ptr = ctypes.CFUNCTYPE(ctypes.POINTER(ctypes.c_int))(("__errno_location", libc))()
    ptr[0] = 4321
    q.sinx(np.array([1, 2, 3]), 99)
    assert ptr[0] == 4321


def test_text_buffers_end_at_the_nul():
    """The library writes the text and one NUL into a buffer filled beforehand: every byte
    behind the NUL keeps the fill (a guard over the widest text of each call)."""
    x = np.array([0, -1, I32MIN, I32MAX, 12345], np.int32)
    for fn, args in (("itoa", (x,)), ("xtoa", (x, 31, 12)), ("xtoa_fixed", (x, 0, 20))):
        r = q.functions[fn].arrays(args, width=64, fill=0xEE, raw_text=True)
        lengths, buf = r.value
        for n, row in zip(lengths, buf):
            assert row[n] == 0 and (row[n + 1:] == 0xEE).all() and (row[:n] != 0).all()


def test_data_words():
    assert q.version == 1 and q.minor >= 4
    assert q.xtof_tab.tolist() == [2.0 ** -k for k in range(32)]
    assert q.xtod_tab.tolist() == [2.0 ** -k for k in range(32)]
