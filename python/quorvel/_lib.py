# The library's functions over NumPy arrays: loads the C shim and turns its rows into Python calls.
# SPDX-License-Identifier: MIT
"""Loading of the shim and the generic array call behind every function of the package.

The shim (_quorvel_shim.so, built from the catalogue) holds one C loop per library function and a
table of rows (name, shape, signature). Each row becomes a Python function here; nothing in this
file names a library function, so a new catalogue row appears in Python by itself.

Errors: a call over arrays computes every element and returns a Result whose ``errno`` field is an
int32 array, 0 where the library left errno untouched, else the errno it set there (EDOM, EINVAL,
ERANGE). A call whose arguments are all scalars returns the plain value and raises QuorvelError
when the library set errno.
"""
import collections
import ctypes
import errno as _errno
import os

import numpy as np

_ABI = 1
_INT32_MIN, _INT32_MAX = -(1 << 31), (1 << 31) - 1


class QuorvelError(ArithmeticError):
    """The library set errno in a scalar call. ``errno`` is the number, ``errname`` its name."""

    def __init__(self, function, err, args):
        self.function = function
        self.errno = int(err)
        self.errname = _errno.errorcode.get(self.errno, str(self.errno))
        shown = ", ".join(repr(a) for a in args)
        super().__init__("qv_%s(%s): %s (%s)" % (function, shown, self.errname,
                                                  os.strerror(self.errno)))


def _shim_path():
    path = os.environ.get("QUORVEL_SHIM")
    if path:
        return path
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "_quorvel_shim.so")


class _Row(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("shape", ctypes.c_char_p),
                ("signature", ctypes.c_char_p), ("call", ctypes.c_void_p)]


_CALL = ctypes.CFUNCTYPE(ctypes.c_size_t, ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p),
                         ctypes.POINTER(ctypes.c_ssize_t), ctypes.POINTER(ctypes.c_void_p),
                         ctypes.c_void_p, ctypes.c_size_t)


def _load():
    path = _shim_path()
    try:
        lib = ctypes.CDLL(path)
    except OSError as e:
        raise ImportError("quorvel: cannot load the shim %s (%s); build the project's "
                          "quorvel_shim target and set QUORVEL_SHIM, or install the package "
                          "with cmake --install" % (path, e)) from e
    abi = ctypes.c_int.in_dll(lib, "qvpy_abi").value
    if abi != _ABI:
        raise ImportError("quorvel: the shim %s has layout %d, this package reads %d"
                          % (path, abi, _ABI))
    count = ctypes.c_int.in_dll(lib, "qvpy_row_count").value
    return lib, (_Row * count).in_dll(lib, "qvpy_rows")


_lib, _rows = _load()

# Input types: dtype and number of C argument slots. Output types: dtype (None: a text).
_IN_DTYPES = {"i32": np.int32, "u32": np.uint32, "int": np.intc, "f32": np.float32,
              "f64": np.float64}
_OUT_DTYPES = {"i32": np.int32, "f32": np.float32, "f64": np.float64}


def _parse_signature(text):
    """'x:i32 frac:u32 -> value:i32 record:rec?' -> ([(name, type)], [(name, type, optional)])"""
    ins, outs = text.split("->")
    inputs = [tuple(tok.split(":")) for tok in ins.split()]
    outputs = []
    for tok in outs.split():
        name, kind = tok.split(":")
        outputs.append((name, kind.rstrip("?"), kind.endswith("?")))
    for name, kind in inputs:
        if kind not in _IN_DTYPES and kind not in ("str", "rec"):
            raise ImportError("quorvel: the shim's input type %r (%s) is unknown here" % (kind, text))
    for name, kind, _ in outputs:
        if kind not in _OUT_DTYPES and kind not in ("text", "rec"):
            raise ImportError("quorvel: the shim's output type %r (%s) is unknown here" % (kind, text))
    if "value" not in [o[0] for o in outputs]:
        raise ImportError("quorvel: the shim's signature %r has no value output" % text)
    return inputs, outputs


def _words(v, name, dtype=np.int32):
    """An integer array of int32 words (or C ints); values outside the type are an error."""
    a = np.asarray(v)
    if a.dtype == dtype:
        return a
    if a.dtype == np.bool_ or not (np.issubdtype(a.dtype, np.integer) or a.dtype == object):
        raise TypeError("%s: integer words expected, got %s" % (name, a.dtype))
    if a.size and (a.min() < _INT32_MIN or a.max() > _INT32_MAX):
        raise OverflowError("%s: a value does not fit 32-bit signed words" % name)
    return a.astype(dtype)


def _count(v, name):
    """Fraction counts as the library reads them: uint32, so -1 arrives as 0xFFFFFFFF."""
    a = np.asarray(v)
    if a.dtype == np.uint32:
        return a
    if a.dtype == np.bool_ or not (np.issubdtype(a.dtype, np.integer) or a.dtype == object):
        raise TypeError("%s: an integer count expected, got %s" % (name, a.dtype))
    if a.size and (a.min() < _INT32_MIN or a.max() > 0xFFFFFFFF):
        raise OverflowError("%s: a count does not fit 32 bits" % name)
    return (a.astype(np.int64) & 0xFFFFFFFF).astype(np.uint32)


def _floats(v, name, dtype):
    a = np.asarray(v)
    if not (np.issubdtype(a.dtype, np.floating) or np.issubdtype(a.dtype, np.integer)):
        raise TypeError("%s: numbers expected, got %s" % (name, a.dtype))
    return a.astype(dtype)  # float64 -> float32 rounds to nearest, ties to even, as C does


def _texts(v, name):
    a = np.asarray(v)
    if a.dtype.kind == "U":
        a = np.char.encode(a, "utf-8")
    elif a.dtype.kind != "S":
        raise TypeError("%s: texts expected, got %s" % (name, a.dtype))
    # One byte more than the longest text, so that every element ends with a NUL.
    return a.astype("S%d" % (a.dtype.itemsize + 1))


def _is_scalar(args):
    return all(np.ndim(a) == 0 for a in args)


class Function:
    """One library function over arrays of raw words; see the module's documentation."""

    def __init__(self, row):
        self.name = row.name.decode()
        self.shape = row.shape.decode()
        self.signature = row.signature.decode()
        self.inputs, self.outputs = _parse_signature(self.signature)
        self._call = _CALL(row.call)
        extras = [o[0] for o in self.outputs if o[0] != "value"]
        self.Result = collections.namedtuple("Result_" + self.name, ["value", "errno"] + extras)
        names = ", ".join(n for n, _ in self.inputs)
        opts = "".join(", %s=False" % o[0] for o in self.outputs if o[2])
        self.__name__ = self.name
        self.__doc__ = ("qv_%s(%s%s) over arrays (shape %s: %s).\n\nScalars in: the value; "
                        "QuorvelError if the library set errno. Arrays in: Result(value, errno%s),"
                        " errno 0 where untouched." % (self.name, names, opts, self.shape,
                                                       self.signature,
                                                       "".join(", " + e for e in extras)))

    def __repr__(self):
        return "<quorvel function qv_%s (%s)>" % (self.name, self.shape)

    def __call__(self, *args, **flags):
        if len(args) != len(self.inputs):
            raise TypeError("qv_%s takes %d arguments (%s), %d given" % (
                self.name, len(self.inputs), " ".join(n for n, _ in self.inputs), len(args)))
        wanted = {o[0] for o in self.outputs if not o[2]}
        for k, v in flags.items():
            if k not in [o[0] for o in self.outputs if o[2]]:
                raise TypeError("qv_%s has no optional output %r" % (self.name, k))
            if v:
                wanted.add(k)
        scalar = _is_scalar([a for (n, kind), a in zip(self.inputs, args) if kind != "rec"] +
                            [x for (n, kind), a in zip(self.inputs, args) if kind == "rec"
                             for x in a])
        res = self.arrays(args, wanted)
        if not scalar:
            return res
        err = int(res.errno)
        if err:
            raise QuorvelError(self.name, err, args)
        out = [_item(res.value)]
        for name in res._fields[2:]:
            x = getattr(res, name)
            if x is not None:
                out.append(tuple(_item(r) for r in x) if isinstance(x, tuple) else _item(x))
        return out[0] if len(out) == 1 else tuple(out)

    def arrays(self, args, wanted=("value",), width=None, fill=0, raw_text=False, record=None):
        """The call over arrays, always a Result (the scalar form too, as 0-d arrays).

        Text outputs: width bytes per element (at least what the call needs; by default just
        that; a function is given the bytes needed and returns the width), the buffer filled with the byte fill first; raw_text=True gives the pair (the int32
        return values, the (n, width) uint8 buffer) instead of str. record: the (mant, shift) a record output starts with
        (default 0, 0), which the library leaves as it is where it reports an error."""
        arrays = []  # (array, name) per C input slot
        for (name, kind), a in zip(self.inputs, args):
            if kind == "rec":
                mant, shift = a
                arrays += [(_words(mant, name + ".mant"), "i"), (_words(shift, name + ".shift"), "i")]
            elif kind == "u32":
                arrays.append((_count(a, name), "i"))
            elif kind in ("i32", "int"):
                arrays.append((_words(a, name, _IN_DTYPES[kind]), "i"))
            elif kind == "str":
                arrays.append((_texts(a, name), "s"))
            else:
                arrays.append((_floats(a, name, _IN_DTYPES[kind]), "i"))
        shape = np.broadcast_shapes(*[a.shape for a, _ in arrays])
        n = int(np.prod(shape, dtype=np.int64))
        keep = []  # arrays whose memory the call reads
        in_ptr = (ctypes.c_void_p * len(arrays))()
        steps = (ctypes.c_ssize_t * len(arrays))()
        for k, (a, _) in enumerate(arrays):
            if a.size == 1:
                a = np.ascontiguousarray(a.reshape(()))
                steps[k] = 0
            elif a.ndim == 1 and a.shape == shape:
                steps[k] = a.strides[0]  # any stride of a one-dimensional view, no copy
            else:
                a = np.ascontiguousarray(np.broadcast_to(a, shape))
                steps[k] = a.itemsize
            keep.append(a)
            in_ptr[k] = a.ctypes.data
        slots, results = [], {}
        for name, kind, optional in self.outputs:
            on = name in wanted or not optional
            if kind == "text":
                lengths = np.empty(n, np.int32)
                slots += [lengths, None]  # the buffer once its width is known
                results[name] = ("text", len(slots) - 2)
            elif kind == "rec":
                if on:
                    init = (0, 0) if record is None else record
                    pair = [np.ascontiguousarray(np.broadcast_to(np.asarray(v, np.int32), shape)
                                                 ).reshape(-1).copy() for v in init]
                else:
                    pair = [None, None]
                slots += pair
                results[name] = ("rec", len(slots) - 2) if on else None
            else:
                slots.append(np.empty(n, _OUT_DTYPES[kind]) if on or not optional else None)
                results[name] = ("array", len(slots) - 1) if on else None
        out_ptr = (ctypes.c_void_p * len(slots))()
        for k, s in enumerate(slots):
            out_ptr[k] = None if s is None else s.ctypes.data
        text_at = [where for kind, where in (r for r in results.values() if r) if kind == "text"]
        if text_at:
            need = self._call(n, in_ptr, steps, out_ptr, None, 0)
            if width is None:
                width = need
            width = int(width(need) if callable(width) else width)
            if width < need:
                raise ValueError("qv_%s: texts need %d bytes, width is %d" % (self.name, need, width))
            if n * width > (1 << 30):
                raise MemoryError("qv_%s: %d texts of %d bytes" % (self.name, n, width))
            buf = np.full((n, width), fill, np.uint8)
            slots[text_at[0] + 1] = buf
            out_ptr[text_at[0] + 1] = buf.ctypes.data
        err = np.empty(n, np.int32)
        self._call(n, in_ptr, steps, out_ptr, err.ctypes.data, width or 0)
        fields = {"errno": err.reshape(shape)}
        for name, r in results.items():
            if r is None:
                fields[name] = None
                continue
            kind, k = r
            if kind == "text" and raw_text:
                fields[name] = (slots[k], slots[k + 1])
            elif kind == "text":
                texts = slots[k + 1].reshape(-1).view("S%d" % width) if n else np.array([], "S1")
                fields[name] = texts.astype("U").reshape(shape)
            elif kind == "rec":
                fields[name] = (slots[k].reshape(shape), slots[k + 1].reshape(shape))
            else:
                fields[name] = slots[k].reshape(shape)
        return self.Result(**fields)


def _item(x):
    x = np.asarray(x)
    return x.item() if x.dtype.kind != "U" else str(x[()])


functions = collections.OrderedDict()
for _row in _rows:
    _f = Function(_row)
    functions[_f.name] = _f
del _row, _f


def exported(symbol):
    """Whether the loaded libquorvel.so.0 exports the symbol (e.g. 'qv_xtoa_short')."""
    return hasattr(_lib, symbol)


def _table(ctype, symbol, count):
    return tuple((ctype * count).in_dll(_lib, symbol))


# The library's exported data words.
xtof_tab = np.array(_table(ctypes.c_float, "qv_xtof_tab", 32), np.float32)
xtod_tab = np.array(_table(ctypes.c_double, "qv_xtod_tab", 32), np.float64)
version = ctypes.c_int32.in_dll(_lib, "qv_version").value
minor = ctypes.c_int32.in_dll(_lib, "qv_minor").value
