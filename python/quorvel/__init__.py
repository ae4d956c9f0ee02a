# quorvel for Python: the library's functions over NumPy arrays of raw words, and the Fixed type.
# SPDX-License-Identifier: MIT
"""quorvel: the fixed-point library libquorvel.so.0 from Python, with the target's bits.

Raw functions: every library function qv_NAME is quorvel.NAME, called with raw int32 words and
fraction counts (NumPy arrays of any shape, broadcast together, or scalars):

    >>> import quorvel, numpy as np
    >>> quorvel.sinx(np.array([0, 51472, 102944]), 16)      # sin 0, sin pi/4, sin pi/2
    Result_sinx(value=array([    0, 46341, 65536], dtype=int32), errno=array([0, 0, 0], dtype=int32))
    >>> quorvel.sinx(51472, 16)
    46341

Errors: over arrays every element is computed and the result's errno array says, per element,
which errno the library set (0: untouched); with scalar arguments the plain value comes back and
a QuorvelError (errno, errname) is raised where the library set errno. Optional outputs are
asked for by name: invx(x, frac, record=True) adds the qv_rdiv_t record as (mant, shift), which
rdivx(a, record) takes; atox(text, frac, end=True) adds the offset behind the number
(an optional output not asked for is None in the array result). Text
results are str arrays. The exported data: version, minor, xtof_tab, xtod_tab.

Fixed(value, frac) is an array type that carries its fraction count; its operators and methods
call the library as the C++ layer does (see quorvel._fixed).

The calls are loops in C (the shim _quorvel_shim.so, generated from the library's catalogue),
reached through ctypes with array pointers: no Python C API, no NumPy ABI, so NumPy 1.x and 2.x
work alike.
"""
from . import _lib
from ._fixed import Fixed, atan2, div, hypot, mul
from ._lib import QuorvelError, exported, functions, minor, version, xtod_tab, xtof_tab

globals().update(functions)

__all__ = ["Fixed", "QuorvelError", "atan2", "div", "exported", "functions", "hypot",
           "minor", "mul", "version", "xtod_tab", "xtof_tab"] + list(functions)
