#!/usr/bin/env python3
# A low-pass filter designed in Python, modelled bit for bit with quorvel, checked against its C build.
# SPDX-License-Identifier: MIT
"""Design a second-order Butterworth low-pass filter in float64, round it to fixed point (Q28
coefficients, Q16 samples), and run the fixed-point loop with quorvel.Fixed: every product and
sum through the library, so the model gives the firmware's bits. The float64 filter on the same
input shows what the rounding costs.

    lowpass.py [--plot PNG] [--c-program PATH [--emulator CMD]]

--plot writes the comparison with float64 (matplotlib, Agg backend). --c-program runs the same
loop in C (python/examples/lowpass.c, e.g. built for armel and run under qemu-arm given with
--emulator) on the same input and exits 1 unless its output is the model's, word for word.
"""
import argparse
import math
import shlex
import shutil
import subprocess
import sys

import numpy as np

import quorvel as q
from quorvel import Fixed

FS, FC = 1000.0, 20.0  # sample rate and cut-off, Hz
COEF_FRAC, SIG_FRAC = 28, 16
N = 1500


def design(fc, fs):
    """Butterworth, bilinear transform: b0 b1 b2 a1 a2 (a0 = 1)."""
    k = math.tan(math.pi * fc / fs)
    norm = 1.0 / (1.0 + math.sqrt(2.0) * k + k * k)
    b0 = k * k * norm
    return [b0, 2.0 * b0, b0, 2.0 * (k * k - 1.0) * norm, (1.0 - math.sqrt(2.0) * k + k * k) * norm]


def signals(n):
    """Two channels: a step with sensor noise, and a 5 Hz tone with a 150 Hz interferer."""
    rng = np.random.default_rng(2026)
    t = np.arange(n) / FS
    step = np.where(t >= 0.1, 1.0, 0.0) + 0.05 * rng.standard_normal(n)
    tone = 0.8 * np.sin(2 * np.pi * 5.0 * t) + 0.3 * np.sin(2 * np.pi * 150.0 * t)
    return np.stack([step, tone], axis=1)


def run_float(coef, x):
    b0, b1, b2, a1, a2 = coef
    y = np.zeros_like(x)
    x1 = x2 = y1 = y2 = np.zeros(x.shape[1])
    for n in range(len(x)):
        y[n] = b0 * x[n] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x[n], y1, y[n]
    return y


def run_fixed(c, x):
    """The model: every product rounded to Q16 by qv_mulx (through quorvel.mul), sums wrapping.
    All channels of one sample go through each call together."""
    b0, b1, b2, a1, a2 = c
    zero = Fixed.from_raw(np.zeros(x.shape[1], np.int32), SIG_FRAC)
    x1 = x2 = y1 = y2 = zero
    out = np.zeros(x.shape, np.int32)
    for n in range(len(x)):
        xn = x[n]
        y = (q.mul(b0, xn, SIG_FRAC) + q.mul(b1, x1, SIG_FRAC) + q.mul(b2, x2, SIG_FRAC)
             - q.mul(a1, y1, SIG_FRAC) - q.mul(a2, y2, SIG_FRAC))
        x2, x1, y2, y1 = x1, xn, y1, y
        out[n] = y.raw
    return out


def run_c(program, emulator, coef, x):
    cmd = shlex.split(emulator or "") + [program] + [str(v) for v in coef.raw]
    text = "\n".join(" ".join(str(v) for v in row) for row in x.raw) + "\n"
    out = subprocess.run(cmd, input=text, capture_output=True, text=True, check=True).stdout
    return np.array([[int(v) for v in line.split()] for line in out.splitlines()], np.int32)


def plot(path, xf, yf, yq):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    t = np.arange(len(xf)) / FS * 1000.0
    fig, ax = plt.subplots(3, 1, figsize=(9, 8), sharex=True)
    for ch, name in enumerate(("step with noise", "5 Hz tone + 150 Hz")):
        ax[ch].plot(t, xf[:, ch], color="0.75", lw=0.8, label="input")
        ax[ch].plot(t, yf[:, ch], lw=1.6, label="float64 filter")
        ax[ch].plot(t, yq[:, ch] / 2.0 ** SIG_FRAC, "--", lw=1.2, label="quorvel Q16 (bit-true)")
        ax[ch].set_title("%d Hz Butterworth low-pass, %s" % (FC, name))
        ax[ch].legend(loc="lower right", fontsize=8)
    for ch in range(2):
        ax[2].plot(t, (yq[:, ch] / 2.0 ** SIG_FRAC - yf[:, ch]) * 2.0 ** SIG_FRAC, lw=0.8,
                   label="channel %d" % (ch + 1))
    ax[2].set_ylabel("fixed - float (units of 2^-16)")
    ax[2].set_xlabel("time (ms)")
    ax[2].legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--plot")
    ap.add_argument("--c-program")
    ap.add_argument("--emulator", help="command that runs the C program, e.g. 'qemu-arm -L "
                    "/usr/arm-linux-gnueabi'")
    args = ap.parse_args()

    coef_f = design(FC, FS)
    coef = Fixed(np.array(coef_f), COEF_FRAC)  # qv_dtox: nearest, ties away from zero
    xf = signals(N)
    x = Fixed(xf, SIG_FRAC)
    yq = run_fixed([coef[k] for k in range(5)], x)
    # The float filter with the rounded coefficients and inputs: what remains is the loop's rounding.
    yf = run_float([float(c) for c in coef], x.to_float())
    err = np.abs(yq / 2.0 ** SIG_FRAC - yf).max() * 2.0 ** SIG_FRAC
    print("low-pass %g Hz at %g Hz: coefficients %s (Q%d); %d samples x 2 channels; largest "
          "difference from float64 %.2f units of 2^-%d" % (FC, FS, coef.raw.tolist(), COEF_FRAC,
                                                          N, err, SIG_FRAC))
    if args.plot:
        plot(args.plot, xf, yf, yq)
        print("plot written to", args.plot)
    if args.c_program:
        if args.emulator and not shutil.which(shlex.split(args.emulator)[0]):
            print("C comparison SKIPPED: no %s" % shlex.split(args.emulator)[0])
            return 0
        yc = run_c(args.c_program, args.emulator, coef, x)
        where = "%s%s" % (args.emulator + " " if args.emulator else "", args.c_program)
        if yc.shape != yq.shape or (yc != yq).any():
            bad = np.argwhere(yc != yq) if yc.shape == yq.shape else "shape %s" % (yc.shape,)
            print("C output differs from the Python model (%s): %s" % (where, bad[:5]))
            return 1
        print("C output of %s: bit-identical to the Python model (%d words)" % (where, yq.size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
