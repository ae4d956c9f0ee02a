#!/usr/bin/env python3
# Times quorvel.sinx over 10^6 words against a plain C loop calling qv_sinx over the same array.
# SPDX-License-Identifier: MIT
"""bench_sin.py QVPY_BENCH_SO [N]

QVPY_BENCH_SO is the build's qvpy_bench.so (cmake --build BUILD --target qvpy_bench), which holds
the C loop; the package is found as usual (QUORVEL_SHIM, PYTHONPATH). Both write a fresh result
array; the package call also allocates it and the errno array and checks its arguments. Best of
25 runs each, so that the figure is the machine's, not the scheduler's.
"""
import ctypes
import sys
import time

import numpy as np

import quorvel as q


def best(fn, runs=25):
    t = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        t.append(time.perf_counter() - t0)
    return min(t)


def main():
    lib = ctypes.CDLL(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    frac = 16
    x = np.random.default_rng(1).integers(-205887, 205888, n).astype(np.int32)  # [-pi, pi]
    y = np.empty_like(x)
    loop = lib.qvpy_bench_sin
    loop.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_uint32]
    c = best(lambda: loop(x.ctypes.data, y.ctypes.data, n, frac))
    p = best(lambda: q.sinx(x, frac))
    assert (q.sinx(x, frac).value == y).all()
    print("qv_sinx over %d words at frac %d: C loop %.2f ms (%.1f ns/word), quorvel.sinx "
          "%.2f ms (%.1f ns/word), ratio %.2f" % (n, frac, c * 1e3, c / n * 1e9, p * 1e3,
                                                 p / n * 1e9, p / c))


if __name__ == "__main__":
    main()
