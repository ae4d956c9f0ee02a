# The sweeps of tests/digest/digest.cpp replayed through the Python package, folded the same way.
# SPDX-License-Identifier: MIT
"""Same inputs, same order, same folding as the C++ digest program, so that the digests of
tests/digest/expected.txt come out exactly when the package returns the library's bits.

Every draw of the program's SplitMix64 is at a fixed position (each spread() takes three), so the
inputs are generated as whole arrays: the k-th output of SplitMix64 is mix(seed + k * gamma).
Each sweep is then one vectorised call per (function, argument grid), and its per-call records
(result, errno with the untouched sentinel 12345, record words, text buffers, end offsets) are
laid out as the program folds them and hashed by qvpy_fnv1a.

Two calls of the program pass null pointers (qv_itoa, qv_xtoa, qv_xtoa_fixed without a buffer,
qv_atox without a text); Python has no such call, so their documented results, -1 or 0 with
EINVAL, are folded in their place.
"""
import ctypes
import os

import numpy as np

import quorvel as q

SENTINEL = 12345
EINVAL = 22
MASK64 = (1 << 64) - 1
INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1

_fnv = ctypes.CDLL(os.environ["QVPY_FNV"]).qvpy_fnv1a
_fnv.restype = ctypes.c_uint64
_fnv.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint64]


class Fnv:
    def __init__(self):
        self.h = 0xcbf29ce484222325

    def bytes(self, b):
        b = bytes(b)
        self.h = _fnv(b, len(b), self.h)

    def records(self, *columns):
        """One record per call: the columns side by side, each little-endian, call after call."""
        cols = []
        for c in columns:
            c = np.asarray(c)
            if c.dtype.kind in "iu" and c.dtype.itemsize == 4:
                c = c.astype("<u4").view(np.uint8).reshape(-1, 4)
            elif c.dtype == np.float64:
                c = c.astype("<f8").view(np.uint8).reshape(-1, 8)
            elif c.dtype in (np.int64, np.uint64):
                c = c.astype("<u8").view(np.uint8).reshape(-1, 8)
            elif c.dtype == np.uint8 and c.ndim == 2:
                pass
            else:
                raise TypeError(c.dtype)
            cols.append(c.reshape(c.shape[0], -1))
        self.bytes(np.ascontiguousarray(np.concatenate(cols, axis=1)).tobytes())


def errs(e):
    """errno as the program folds it: the sentinel where the call left errno untouched."""
    return np.where(e == 0, SENTINEL, e).astype(np.int32)


class Rng:
    """SplitMix64 in blocks: draw k (from 1) is mix(seed + k * 0x9E3779B97F4A7C15)."""

    def __init__(self, seed):
        self.seed = seed
        self.k = 0

    def next64(self, m):
        k = np.arange(self.k + 1, self.k + 1 + m, dtype=np.uint64)
        self.k += m
        with np.errstate(over="ignore"):
            z = np.uint64(self.seed) + k * np.uint64(0x9E3779B97F4A7C15)
            z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
            z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        return z ^ (z >> np.uint64(31))

    def next32(self, m):
        return (self.next64(m) >> np.uint64(32)).astype(np.uint32)

    @staticmethod
    def spread_of(d):
        """spread() from its three draws (columns of d): length, bits, sign."""
        length = d[:, 0] % 33
        mask = np.where(length == 32, np.uint64(MASK64 >> 32),
                        (np.uint64(1) << np.minimum(length, 31).astype(np.uint64)) - np.uint64(1))
        v = (d[:, 1].astype(np.uint64) & mask).astype(np.uint32)
        v = np.where(d[:, 2] & 1, (np.uint32(0) - v), v).astype(np.uint32)
        return v.view(np.int32)

    def spread(self, m):
        return self.spread_of(self.next32(3 * m).reshape(m, 3))


def edge_values():
    v = [0, 1, -1, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1]
    for k in range(1, 31):
        p = 1 << k
        for d in (p, p - 1, p + 1):
            v += [d, -d]
    return np.array(v, np.int32)


def fracs(top=31):
    v = list(range(top + 1))
    v += [f for f in (32, 33, 63, 64, 65, 95, 96, 0x80000000, 0xFFFFFFFF) if f > top]
    return np.array(v, np.uint32)


def values(rng, n):
    return np.concatenate([edge_values(), rng.spread(n)])


def grid(*axes):
    """Every combination, the last axis fastest (the program's nested loops)."""
    mesh = np.meshgrid(*axes, indexing="ij")
    return [m.reshape(-1) for m in mesh]


def unary(fn, seed, nrandom=1200, as_bits=False):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, nrandom)
    f, x = grid(fracs(), xs)
    r = q.functions[fn].arrays((x, f))
    value = r.value.view(np.int32) if as_bits else r.value
    h.records(value, errs(r.errno))
    return h.h


def scaled_sweep(fn, seed, divide, ovf=False):
    """Edge pairs and 1500 random pairs at every count 0..130; the _ovf twins fold the flag and
    the stored word where the others fold the result."""
    h, rng = Fnv(), Rng(seed)
    edges = edge_values()
    ei, ej = edges[0::5], edges[(1 if divide else 0)::5]
    call = q.functions[fn]

    def fold(r):
        h.records(*((r.overflow, r.value) if ovf else (r.value,)), errs(r.errno))

    for f in range(131):
        a, b = grid(ei, ej)
        fold(call.arrays((a, b, f)))
        d = rng.next32(6 * 1500).reshape(1500, 6)
        a, b = Rng.spread_of(d[:, :3]), Rng.spread_of(d[:, 3:])
        if divide:
            b = np.where(b == 0, 3, b).astype(np.int32)
        fold(call.arrays((a, b, f)))
    if ovf and divide:
        # A zero divisor once per count, its flag and word (no errno folded there).
        r = call.arrays((5, 0, np.arange(131)))
        h.records(r.overflow, r.value)
    return h.h


def ovf_pair_sweep(seed):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, 60)
    a, b = grid(xs, xs)
    add, sub = q.functions["addx_ovf"].arrays((a, b)), q.functions["subx_ovf"].arrays((a, b))
    h.records(add.overflow, add.value, sub.overflow, sub.value, errs(add.errno | sub.errno))
    return h.h


def xtox_ovf(seed):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, 40)
    fr, to, x = grid(fracs(), fracs(), xs)
    r = q.functions["xtox_ovf"].arrays((x, fr, to))
    h.records(r.overflow, r.value, errs(r.errno))
    return h.h


def pair_sweep(seed, fns):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, 60)
    a, b = grid(xs, xs)
    rs = [q.functions[fn].arrays((a, b)) for fn in fns]
    # errno is folded once per pair, after both calls; neither of these functions sets it.
    h.records(*[r.value for r in rs], errs(rs[-1].errno | rs[0].errno))
    return h.h


def with_record(fn, seed):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, 1000)
    f, x = grid(fracs(), xs)
    call = q.functions[fn]
    r1 = call.arrays((x, f), wanted=("value", "record"), record=(0x5A5A5A5A, 0x3C3C3C3C))
    r2 = call.arrays((x, f))
    h.records(r1.value, errs(r1.errno), r1.record[0], r1.record[1], r2.value, errs(r2.errno))
    return h.h


def rdivx(seed):
    h, rng = Fnv(), Rng(seed)
    n = 60000
    d = rng.next32(12 * n).reshape(n, 12)
    mant = Rng.spread_of(d[:, 0:3])
    kind = d[:, 3] % 3
    x = Rng.spread_of(d[:, 4:7])
    f = d[:, 7] % 32
    shift = ((d[:, 8] % 200).astype(np.int64) - 70).astype(np.int32)
    a = Rng.spread_of(d[:, 9:12])
    rec_m, rec_s = mant.copy(), shift.copy()
    for k, fn in ((0, "invx"), (1, "isqrtx")):
        sel = kind == k
        r = q.functions[fn].arrays((x[sel], f[sel]), wanted=("value", "record"),
                                   record=(mant[sel], shift[sel]))
        rec_m[sel], rec_s[sel] = r.record
    r = q.functions["rdivx"].arrays((a, (rec_m, rec_s)))
    h.records(r.value, errs(r.errno))
    return h.h


def f32_bits(b):
    return np.asarray(b, np.uint32).view(np.float32)


@np.errstate(invalid="ignore", over="ignore")  # NaN and out-of-range casts, as the program's
def float_inputs(rng, single):
    v = [0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 1.0, -1.0, 3.0e9, -3.0e9, 1.0e38, -1.0e38,
         32768.0, -32768.0, 32767.5, 8388609.0, 0.4999999701976776, 0.49999999999999994]
    head = np.array(v, np.float64)
    fb = f32_bits([0x7f800000, 0xff800000, 0x7fc00000, 0xffc00000, 0x7f800001, 0xff800001,
                   0x00000001, 0x80000001, 0x7f7fffff, 0x00800000]).astype(np.float64)
    db = np.array([0x7ff0000000000001, 0x0000000000000001, 0x7fefffffffffffff],
                  np.uint64).view(np.float64)
    m = 600
    d = rng.next64(9 * m).reshape(m, 9)
    d32 = (d >> np.uint64(32)).astype(np.uint32)
    k = d32[:, 0] % 32
    t = (Rng.spread_of(d32[:, 1:4]).astype(np.float64) + 0.5) / np.ldexp(1.0, k.astype(np.int32))
    if single:
        r = f32_bits(d32[:, 4]).astype(np.float64)
    else:
        r = d[:, 4].view(np.float64)
    nv = Rng.spread_of(d32[:, 5:8]).astype(np.float64)
    e = d32[:, 8] % 31
    s = nv / np.ldexp(1.0, e.astype(np.int32))
    tail = np.stack([t, r, s], axis=1).reshape(-1)
    return np.concatenate([head, fb, db, tail])


@np.errstate(invalid="ignore", over="ignore")
def conversion(fn, seed, single):
    h, rng = Fnv(), Rng(seed)
    vs = float_inputs(rng, single)
    f, idx = grid(fracs(), np.arange(len(vs)))
    v = vs[idx]
    r = q.functions[fn].arrays((v.astype(np.float32) if single else v, f))
    h.records(r.value, errs(r.errno))
    return h.h


def xtod(seed):
    h, rng = Fnv(), Rng(seed)
    f, x = grid(fracs(), values(rng, 600))
    r = q.functions["xtod"].arrays((x, f))
    h.records(r.value, errs(r.errno))
    return h.h


def tables_digest():
    h = Fnv()
    cols = np.concatenate([np.stack([q.xtof_tab.view(np.uint32).astype("<u4")], axis=1)
                           .view(np.uint8).reshape(32, 4),
                           q.xtod_tab.astype("<f8").view(np.uint8).reshape(32, 8)], axis=1)
    h.bytes(cols.tobytes())
    h.bytes(np.array([q.version, q.minor], "<i4").tobytes())
    return h.h


def powx(seed):
    h, rng = Fnv(), Rng(seed)
    xs = np.array([0, 1, 2, 3, 7, 12345, 1 << 15, 1 << 16, 3 << 16, 1 << 30, INT32_MAX, -1, -5,
                   INT32_MIN], np.int32)
    ys = np.array([0, 1, -1, 2, 32768, 65536, -65536, 131072, 196608, 1 << 30, INT32_MAX,
                   INT32_MIN, 5, -3], np.int32)
    fs = np.array([0, 1, 15, 16, 29, 30, 31, 32, 40, 0xFFFFFFFF], np.uint32)
    x, xf, y, yf = grid(xs, fs, ys, fs)
    r = q.functions["powx"].arrays((x, xf, y, yf))
    h.records(r.value, errs(r.errno))
    n = 300000
    d = rng.next32(9 * n).reshape(n, 9)
    x = Rng.spread_of(d[:, 0:3])
    flip = ((d[:, 3] & 7) != 0) & (x < 0)
    mag = (np.uint32(0) - x.view(np.uint32)) & np.uint32(INT32_MAX)
    x = np.where(flip, mag.view(np.int32), x).astype(np.int32)
    xf, yf = d[:, 4] % 34, d[:, 5] % 34
    y = Rng.spread_of(d[:, 6:9])
    r = q.functions["powx"].arrays((x, xf, y, yf))
    h.records(r.value, errs(r.errno))
    return h.h


def pairs(rng, n):
    v = edge_values()[0::3]
    a, b = grid(v, v)
    d = rng.next32(6 * n).reshape(n, 6)
    ra, rb = Rng.spread_of(d[:, :3]), Rng.spread_of(d[:, 3:])
    neg = (np.uint32(0) - ra.view(np.uint32)).view(np.int32)
    first = np.stack([ra, ra], axis=1).reshape(-1)
    second = np.stack([rb, neg], axis=1).reshape(-1)
    return np.concatenate([a, first]), np.concatenate([b, second])


def atan2x(seed):
    h, rng = Fnv(), Rng(seed)
    y, x = pairs(rng, 300)
    f, idx = grid(fracs(), np.arange(len(y)))
    r = q.functions["atan2x"].arrays((y[idx], x[idx], f))
    h.records(r.value, errs(r.errno))
    return h.h


def hypotx(seed):
    h, rng = Fnv(), Rng(seed)
    a, b = pairs(rng, 20000)
    r = q.functions["hypotx"].arrays((a, b))
    h.records(r.value, errs(r.errno))
    return h.h


def null_call(h, value):
    h.records(np.array([value], np.int32), np.array([EINVAL], np.int32))


def itoa(seed):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, 60000)
    r = q.functions["itoa"].arrays((xs,), width=32, fill=0xA5, raw_text=True)
    lengths, buf = r.value
    h.records(lengths, errs(r.errno), buf)
    null_call(h, -1)
    return h.h


def text(fn, seed, places, width):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, 150)
    f, p, x = grid(fracs(), np.array(places, np.int32), xs)
    r = q.functions[fn].arrays((x, f, p), width=width, fill=0xA5, raw_text=True)
    lengths, buf = r.value
    h.records(lengths, errs(r.errno), buf)
    null_call(h, -1)
    return h.h


def xtoa_short(seed):
    """Every count and word in a buffer 8 bytes wider than the text needs, filled first."""
    h, rng = Fnv(), Rng(seed)
    f, x = grid(fracs(), values(rng, 600))
    r = q.functions["xtoa_short"].arrays((x, f), width=lambda need: need + 8, fill=0xA5,
                                         raw_text=True)
    lengths, buf = r.value
    h.records(lengths, errs(r.errno), buf)
    null_call(h, -1)
    return h.h


def atox_texts(rng):
    texts = ["", " ", "+", "-", ".", "e5", "inf", "0x1p3", "1e", "1e+", "0e99999", "1e-400",
             "1e400", "-1e400", "2147483647.5", "-2147483648.5", "0.5", "-0.5"]
    pre = ["", "", "", " ", "\t\n", "-", "+", "-0", "00"]
    post = ["", "", "", "x", ".", "e", "e+", " 1", "5"]
    one = lambda: int(rng.next32(1)[0])  # noqa: E731 - one draw at a time, as the program reads
    for _ in range(1500):
        t = pre[one() % 9]
        n = 1 + one() % 40
        point = one() % (n + 2)
        for k in range(n + 1):
            if k == point:
                t += "."
            if k < n:
                t += chr(ord("0") + one() % 10)
        e = one() % 6
        if e == 1:
            t += "e" + str(one() % 41 - 20)
        elif e == 2:
            t += "E-" + str(one() % 400)
        t += post[one() % 9]
        texts.append(t)
    return texts


def atox(seed):
    h, rng = Fnv(), Rng(seed)
    texts = np.array([t.encode() for t in atox_texts(rng)], dtype=object)
    f, idx = grid(fracs(), np.arange(len(texts)))
    r = q.functions["atox"].arrays((texts[idx].astype("S"), f), wanted=("value", "end"))
    h.records(r.value, errs(r.errno), r.end.astype(np.uint64))
    h.records(np.array([0], np.int32), np.array([EINVAL], np.int32))
    return h.h


# The program's sections, in its order: name, then how to compute its digest.
SECTIONS = [
    ("qv_itox", lambda: unary("itox", 1, 400)),
    ("qv_xtoi", lambda: unary("xtoi", 2, 400)),
    ("qv_floorx", lambda: unary("floorx", 3, 400)),
    ("qv_roundx", lambda: unary("roundx", 4, 400)),
    ("qv_ceilx", lambda: unary("ceilx", 5, 400)),
    ("qv_xtox", lambda: xtox(6)),
    ("qv_addx_subx", lambda: pair_sweep(7, ("addx", "subx"))),
    ("qv_mulx", lambda: scaled_sweep("mulx", 8, False)),
    ("qv_divx", lambda: scaled_sweep("divx", 9, True)),
    ("qv_addx_sat_subx_sat", lambda: pair_sweep(140, ("addx_sat", "subx_sat"))),
    ("qv_mulx_sat", lambda: scaled_sweep("mulx_sat", 8, False)),
    ("qv_divx_sat", lambda: scaled_sweep("divx_sat", 9, True)),
    ("qv_addx_ovf_subx_ovf", lambda: ovf_pair_sweep(141)),
    ("qv_mulx_ovf", lambda: scaled_sweep("mulx_ovf", 8, False, ovf=True)),
    ("qv_divx_ovf", lambda: scaled_sweep("divx_ovf", 9, True, ovf=True)),
    ("qv_xtox_ovf", lambda: xtox_ovf(6)),
    ("qv_invx", lambda: with_record("invx", 10)),
    ("qv_isqrtx", lambda: with_record("isqrtx", 11)),
    ("qv_rdivx", lambda: rdivx(12)),
    ("qv_ftox", lambda: conversion("ftox", 13, True)),
    ("qv_dtox", lambda: conversion("dtox", 14, False)),
    ("qv_xtof", lambda: unary("xtof", 15, 600, as_bits=True)),
    ("qv_xtod", lambda: xtod(16)),
    ("qv_xtof_tab_xtod_tab", tables_digest),
    ("qv_sqrtx", lambda: unary("sqrtx", 18)),
    ("qv_exp2x", lambda: unary("exp2x", 19)),
    ("qv_expx", lambda: unary("expx", 20)),
    ("qv_exp10x", lambda: unary("exp10x", 21)),
    ("qv_log2x", lambda: unary("log2x", 22)),
    ("qv_logx", lambda: unary("logx", 23)),
    ("qv_log10x", lambda: unary("log10x", 24)),
    ("qv_sinx", lambda: unary("sinx", 25)),
    ("qv_cosx", lambda: unary("cosx", 26)),
    ("qv_powx", lambda: powx(27)),
    ("qv_atanx", lambda: unary("atanx", 40)),
    ("qv_asinx", lambda: unary("asinx", 41)),
    ("qv_acosx", lambda: unary("acosx", 42)),
    ("qv_tanx", lambda: unary("tanx", 43)),
    ("qv_atan2x", lambda: atan2x(44)),
    ("qv_hypotx", lambda: hypotx(45)),
    ("qv_itoa", lambda: itoa(28)),
    ("qv_xtoa", lambda: text("xtoa", 29, list(range(13)) + [20], 40)),
    ("qv_xtoa_fixed", lambda: text("xtoa_fixed", 30, list(range(13)) + [20, 35], 64)),
    ("qv_xtoa_short", lambda: xtoa_short(46)),
    ("qv_atox", lambda: atox(31)),
]
# Sections of functions newer than some builds: replayed where the library has them.
NEWER = {"qv_xtoa_short": "xtoa_short", "qv_addx_ovf_subx_ovf": "addx_ovf",
         "qv_mulx_ovf": "mulx_ovf", "qv_divx_ovf": "divx_ovf", "qv_xtox_ovf": "xtox_ovf"}
SECTIONS = [(n, f) for n, f in SECTIONS if n not in NEWER or NEWER[n] in q.functions]


def xtox(seed):
    h, rng = Fnv(), Rng(seed)
    xs = values(rng, 40)
    fr, to, x = grid(fracs(), fracs(), xs)
    r = q.functions["xtox"].arrays((x, fr, to))
    h.records(r.value, errs(r.errno))
    return h.h


def total(digests):
    """The program's total: each section's name bytes, then its digest, in order."""
    h = Fnv()
    for name, d in digests:
        h.bytes(name.encode())
        h.bytes(int(d).to_bytes(8, "little"))
    return h.h
