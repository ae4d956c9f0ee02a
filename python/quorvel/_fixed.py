# Fixed: an array of fixed-point words with its fraction count, its arithmetic done by the library.
# SPDX-License-Identifier: MIT
"""Fixed(value, frac): raw int32 words standing for raw / 2^frac, of any NumPy shape (() for one).

Every operation calls the library function the C++ layer (quorvel.hpp) calls for it, so the bits
are the firmware's bits:
  a + b, a - b, -a   qv_addx, qv_subx (wrapping)       a * b   qv_mulx(a, b, frac), rounded
  a / b              qv_divx(a, b, frac), ties away    a ** y  qv_powx (y a Fixed of any count)
  a + n, n - a, ...  n a whole number: qv_itox(n, frac), then qv_addx / qv_subx
  a * n              qv_mulx(a, n, 0): the low 32 bits of the exact product, no rounding
  a / n              qv_divx(a, n, 0) (a wider n gives 0 or +-1, as in the C++ layer)
  comparisons        raw order; against a whole number n, exact (floor first, then the fraction)
Two Fixed of different counts in one operator, and floats as operands, are a TypeError: convert
first with .to(frac), or choose the result's count with quorvel.mul / quorvel.div.

Errors: a result computed by a function that can set errno carries ``errno``, an int32 array (0
where untouched). A Fixed of shape () is a scalar: there the error raises QuorvelError instead.
"""
import math
import numbers

import numpy as np

from . import _lib

_f = _lib.functions


def _places(frac):
    """ceil(frac log10 2): the decimals that tell every word of the format apart."""
    return math.ceil(frac * math.log10(2)) if frac else 0


def _check_frac(frac):
    if isinstance(frac, bool) or not isinstance(frac, numbers.Integral) or not 0 <= frac <= 31:
        raise ValueError("frac must be a whole number 0 to 31, got %r" % (frac,))
    return int(frac)


def _is_whole(v):
    if isinstance(v, (bool, np.bool_)):
        return False
    if isinstance(v, numbers.Integral):
        return True
    if isinstance(v, np.ndarray) and not isinstance(v, Fixed):
        return v.dtype != np.bool_ and np.issubdtype(v.dtype, np.integer)
    return False


def _as_array(v):
    """A whole-number operand as an int64 array, or an object array for Python ints beyond it."""
    a = np.asarray(v)
    if a.dtype == object:
        return a
    return a.astype(np.int64)


def _low_word(n):
    """n modulo 2^32 as a signed word (qv_itox and the product keep only those bits)."""
    a = np.asarray(n)
    if a.dtype == object:
        a = np.vectorize(lambda x: int(x) & 0xFFFFFFFF, otypes=[np.int64])(a)
    return np.asarray(np.asarray(a).astype(np.int64) & 0xFFFFFFFF, np.uint32).view(np.int32)


class Fixed:
    """See the module documentation. Construct with Fixed(value, frac):
    text (or an array of texts) read by qv_atox; whole numbers by qv_itox; floats by qv_dtox
    (nearest, ties away from zero, saturating); a Fixed is converted by qv_xtox.
    Fixed.from_raw(words, frac) takes raw words as they are."""

    __array_ufunc__ = None  # NumPy operands defer to the operators below
    __hash__ = None

    def __init__(self, value, frac):
        frac = _check_frac(frac)
        if isinstance(value, Fixed):
            src = value.to(frac)
            raw, err = src.raw, src.errno
        else:
            a = np.asarray(value)
            if a.dtype.kind in "US":
                r = _f["atox"].arrays((a, frac))
                raw, err = r.value, r.errno
            elif a.dtype == np.bool_:
                raise TypeError("Fixed: a bool is not a number here")
            elif np.issubdtype(a.dtype, np.integer) or a.dtype == object:
                raw, err = _f["itox"].arrays((_low_word(a), frac)).value, None
            elif np.issubdtype(a.dtype, np.floating):
                raw, err = _f["dtox"].arrays((a, frac)).value, None
            else:
                raise TypeError("Fixed: cannot read %s" % a.dtype)
        self._set(raw, frac, err)

    def _set(self, raw, frac, err):
        self.raw = np.asarray(raw, np.int32)
        self.frac = frac
        self.errno = None if err is None else np.asarray(err, np.int32)
        if self.raw.ndim == 0 and self.errno is not None and int(self.errno):
            raise _lib.QuorvelError("Fixed", int(self.errno), (self.raw.item(), frac))

    @classmethod
    def _make(cls, raw, frac, err=None):
        x = cls.__new__(cls)
        x._set(raw, frac, err)
        return x

    @classmethod
    def from_raw(cls, raw, frac):
        return cls._make(_lib._words(raw, "raw"), _check_frac(frac))

    @classmethod
    def from_float32(cls, value, frac):
        """qv_ftox: every step in single precision."""
        return cls._make(_f["ftox"].arrays((value, _check_frac(frac))).value, frac)

    # ---- Shape --------------------------------------------------------------------------------
    @property
    def shape(self):
        return self.raw.shape

    def __len__(self):
        return len(self.raw)

    def __getitem__(self, index):
        err = None if self.errno is None else self.errno[index]
        x = Fixed.__new__(Fixed)
        x.raw, x.frac, x.errno = np.asarray(self.raw[index], np.int32), self.frac, (
            None if err is None else np.asarray(err))
        return x

    def __iter__(self):
        for i in range(len(self)):
            yield self[i]

    # ---- Conversions --------------------------------------------------------------------------
    def to_float(self):
        """raw / 2^frac exactly (qv_xtod); a Python float for a scalar."""
        v = _f["xtod"].arrays((self.raw, self.frac)).value
        return float(v) if v.ndim == 0 else v

    def to_float32(self):
        """Rounded to 24 bits, ties to even (qv_xtof)."""
        return _f["xtof"].arrays((self.raw, self.frac)).value

    def __float__(self):
        return float(self.to_float())

    def _whole(self, name):
        v = _f[name].arrays((self.raw, self.frac)).value
        return int(v) if v.ndim == 0 else v

    def floor(self):
        return self._whole("floorx")

    def round(self):
        """Nearest, ties toward +inf (qv_roundx)."""
        return self._whole("roundx")

    def ceil(self):
        return self._whole("ceilx")

    __floor__, __ceil__ = floor, ceil

    def __round__(self, ndigits=None):
        if ndigits is not None:
            raise TypeError("round(Fixed) rounds to a whole number only")
        return self.round()

    def to(self, frac):
        """The same values with frac fraction bits (qv_xtox): narrowing rounds to nearest, ties
        toward +inf; widening wraps."""
        frac = _check_frac(frac)
        return Fixed._make(_f["xtox"].arrays((self.raw, self.frac, frac)).value, frac)

    # ---- Text ---------------------------------------------------------------------------------
    def to_text(self, places=None):
        """Exact plain decimal, rounded to places (qv_xtoa_fixed); by default the shortest text
        that reads back (qv_xtoa_short where the library has it, else ceil(frac log10 2)
        places, which always read back)."""
        if places is None and "xtoa_short" in _f and _lib.exported("qv_xtoa_short"):
            r = _f["xtoa_short"].arrays((self.raw, self.frac))
        else:
            r = _f["xtoa_fixed"].arrays((self.raw, self.frac,
                                         _places(self.frac) if places is None else places))
        _raise_if_scalar("xtoa_fixed", r.errno, self.raw)
        return str(r.value[()]) if r.value.ndim == 0 else r.value

    def to_sci(self, ndigits=6):
        """Normalised decimal with ndigits digits after the point (qv_xtoa)."""
        r = _f["xtoa"].arrays((self.raw, self.frac, ndigits))
        _raise_if_scalar("xtoa", r.errno, self.raw)
        return str(r.value[()]) if r.value.ndim == 0 else r.value

    def __repr__(self):
        text = self.to_text()
        shown = repr(text) if self.raw.ndim == 0 else repr(text.tolist())
        return "Fixed(%s, %d)" % (shown, self.frac)

    def __str__(self):
        return self.to_text() if self.raw.ndim == 0 else str(self.to_text())

    # ---- Operators ----------------------------------------------------------------------------
    def _same(self, other, op):
        if isinstance(other, Fixed):
            if other.frac != self.frac:
                raise TypeError("%s: Fixed of %d and %d fraction bits; convert one with .to() or "
                                "use quorvel.mul / quorvel.div" % (op, self.frac, other.frac))
            return other
        return None

    def _binary(self, other, op, whole):
        b = self._same(other, op)
        if b is not None:
            return Fixed._make(_OPS[op](self.raw, b.raw, self.frac), self.frac)
        if _is_whole(other):
            return Fixed._make(whole(other), self.frac)
        return NotImplemented

    def _whole_word(self, n):
        return _f["itox"].arrays((_low_word(n), self.frac)).value

    def __add__(self, o):
        return self._binary(o, "+", lambda n: _f["addx"].arrays((self.raw, self._whole_word(n))).value)

    __radd__ = __add__

    def __sub__(self, o):
        return self._binary(o, "-", lambda n: _f["subx"].arrays((self.raw, self._whole_word(n))).value)

    def __rsub__(self, o):
        if not _is_whole(o):
            return NotImplemented
        return Fixed._make(_f["subx"].arrays((self._whole_word(o), self.raw)).value, self.frac)

    def __mul__(self, o):
        return self._binary(o, "*", lambda n: _f["mulx"].arrays((self.raw, _low_word(n), 0)).value)

    __rmul__ = __mul__

    def __truediv__(self, o):
        return self._binary(o, "/", self._divide_by_whole)

    def _divide_by_whole(self, n):
        a = _as_array(n)
        if a.dtype != object and a.size and a.min() >= -(1 << 31) and a.max() < (1 << 31):
            return _f["divx"].arrays((self.raw, a.astype(np.int32), 0)).value
        # A divisor of 2^31 or more in magnitude: the quotient is 0, or +-1 where |raw| >= |n| / 2.
        a = np.broadcast_to(a.astype(object), np.broadcast_shapes(a.shape, self.raw.shape))
        raw = np.broadcast_to(self.raw.astype(object), a.shape)
        small = np.vectorize(lambda r, m: -(1 << 31) <= m < (1 << 31), otypes=[bool])(raw, a)
        out = np.vectorize(lambda r, m: 0 if 2 * abs(r) < abs(m) else (-1 if (r < 0) != (m < 0) else 1),
                           otypes=[np.int32])(raw, a)
        if small.any():
            q = _f["divx"].arrays((raw[small].astype(np.int64), a[small].astype(np.int64), 0)).value
            out[small] = q
        return out

    def __neg__(self):
        return Fixed._make(_f["subx"].arrays((0, self.raw)).value, self.frac)

    def __pos__(self):
        return self

    def __abs__(self):
        """Wraps where the magnitude does not fit (the lowest value stays itself)."""
        neg = _f["subx"].arrays((0, self.raw)).value
        return Fixed._make(np.where(self.raw < 0, neg, self.raw), self.frac)

    def __pow__(self, y):
        if not isinstance(y, Fixed):
            return NotImplemented
        r = _f["powx"].arrays((self.raw, self.frac, y.raw, y.frac))
        return Fixed._make(r.value, self.frac, r.errno)

    # Comparisons: raw order within one format; whole numbers exactly.
    def _compare(self, o, op):
        b = self._same(o, op)
        if b is not None:
            sign = np.sign(self.raw.astype(np.int64) - b.raw)
        elif _is_whole(o):
            n = _as_array(o)
            if n.dtype == object:
                n = np.clip(n, -(1 << 62), 1 << 62).astype(np.int64)
            whole = (self.raw >> self.frac).astype(np.int64)
            part = (self.raw.astype(np.int64) & ((1 << self.frac) - 1)) != 0
            sign = np.where(whole < n, -1, np.where(whole > n, 1, part.astype(np.int64)))
        else:
            return NotImplemented
        r = {"<": sign < 0, "<=": sign <= 0, ">": sign > 0, ">=": sign >= 0, "==": sign == 0,
             "!=": sign != 0}[op]
        return bool(r) if np.ndim(r) == 0 else r

    def __lt__(self, o):
        return self._compare(o, "<")

    def __le__(self, o):
        return self._compare(o, "<=")

    def __gt__(self, o):
        return self._compare(o, ">")

    def __ge__(self, o):
        return self._compare(o, ">=")

    def __eq__(self, o):
        return self._compare(o, "==")

    def __ne__(self, o):
        return self._compare(o, "!=")

    # ---- The library's functions of one value (same format in and out) ------------------------
    def _unary(self, name):
        r = _f[name].arrays((self.raw, self.frac))
        return Fixed._make(r.value, self.frac, r.errno)

    def sqrt(self):
        return self._unary("sqrtx")

    def rsqrt(self):
        """1/sqrt(x), qv_isqrtx without a record."""
        return self._unary("isqrtx")

    def inverse(self):
        """1/x, qv_invx without a record."""
        return self._unary("invx")

    def exp(self):
        return self._unary("expx")

    def exp2(self):
        return self._unary("exp2x")

    def exp10(self):
        return self._unary("exp10x")

    def log(self):
        return self._unary("logx")

    def log2(self):
        return self._unary("log2x")

    def log10(self):
        return self._unary("log10x")

    def sin(self):
        return self._unary("sinx")

    def cos(self):
        return self._unary("cosx")

    def tan(self):
        return self._unary("tanx")

    def atan(self):
        return self._unary("atanx")

    def asin(self):
        return self._unary("asinx")

    def acos(self):
        return self._unary("acosx")

    def _pair(self, other, name, op, count=True):
        b = self._same(other, op)
        if b is None:
            raise TypeError("%s: a Fixed of %d fraction bits expected" % (op, self.frac))
        args = (self.raw, b.raw, self.frac) if count else (self.raw, b.raw)
        r = _f[name].arrays(args)
        return Fixed._make(r.value, self.frac, r.errno)

    def hypot(self, other):
        """sqrt(a^2 + b^2), correctly rounded (qv_hypotx)."""
        return self._pair(other, "hypotx", "hypot", count=False)

    def add_sat(self, other):
        return self._pair(other, "addx_sat", "add_sat", count=False)

    def sub_sat(self, other):
        return self._pair(other, "subx_sat", "sub_sat", count=False)

    def mul_sat(self, other):
        return self._pair(other, "mulx_sat", "mul_sat")

    def div_sat(self, other):
        return self._pair(other, "divx_sat", "div_sat")


def _raise_if_scalar(name, err, raw):
    if np.ndim(err) == 0 and int(err):
        raise _lib.QuorvelError(name, int(err), (np.asarray(raw).item(),))


_OPS = {
    "+": lambda a, b, f: _f["addx"].arrays((a, b)).value,
    "-": lambda a, b, f: _f["subx"].arrays((a, b)).value,
    "*": lambda a, b, f: _f["mulx"].arrays((a, b, f)).value,
    "/": lambda a, b, f: _f["divx"].arrays((a, b, f)).value,
}


def atan2(y, x):
    """The angle of (x, y) in (-pi, pi] (qv_atan2x), both Fixed of one count."""
    return y._pair(x, "atan2x", "atan2")


def hypot(a, b):
    return a.hypot(b)


def mul(a, b, frac):
    """a * b with frac fraction bits from the exact product: qv_mulx with count
    a.frac + b.frac - frac (0 <= frac <= a.frac + b.frac)."""
    frac = _check_frac(frac)
    if not 0 <= a.frac + b.frac - frac:
        raise ValueError("mul: frac may not exceed a.frac + b.frac")
    return Fixed._make(_f["mulx"].arrays((a.raw, b.raw, a.frac + b.frac - frac)).value, frac)


def div(a, b, frac):
    """a / b with frac fraction bits: qv_divx with count frac - a.frac + b.frac (0 to 31)."""
    frac = _check_frac(frac)
    count = frac - a.frac + b.frac
    if not 0 <= count <= 31:
        raise ValueError("div: the count frac - a.frac + b.frac must be 0 to 31")
    return Fixed._make(_f["divx"].arrays((a.raw, b.raw, count)).value, frac)
