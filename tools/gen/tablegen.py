# Common code of the table generators: mpmath setup, fits, the integer kernels, output and checks.
# SPDX-License-Identifier: MIT
"""Shared by gen_exp2_table.py, gen_log2_table.py, gen_sin_table.py and gen_angle_tables.py.

A generator builds Table objects: the words of one table, the comment block that states the
polynomial, its domain, its scales, how the words were fitted, the error of the table as emitted
(measured by evaluating the integer kernel exactly as the C++ does) and the command that
regenerates it. run() writes each table to src/detail/NAME.inc, or with --check regenerates them
with a coarser grid and fails on any difference from the committed files (the measured figures
excepted, which the coarse grid may only confirm: its worst error must not exceed the recorded
one), and on any table in the library's sources whose rows are not the generated ones.

The integer kernels here are transcriptions of the C++ ones, products and shifts alike: hi(a, b)
is the high word of an unsigned 32x32-bit product, and Python's >> on negative integers is the
arithmetic shift (a floor), as in the C++ on signed values.
"""
import os
import re
import sys

try:
    import mpmath as mp
except ImportError:
    sys.exit(f"{sys.executable}: no mpmath; install Debian's python3-mpmath (scripts/test.sh does) "
             "and run the generators with /usr/bin/python3")

mp.mp.prec = 120

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT_DIR = os.path.join(ROOT, "src", "detail")
M32 = 0xFFFFFFFF

# Grid points per segment: DENSE for the figures written into the files, CHECK for --check
# (a subset of the dense grid, so its worst error can only be smaller or equal).
DENSE, CHECK = 8192, 512


# ---- Fits ----------------------------------------------------------------------------------

def poly_value(c, x):
    return mp.polyval(c[::-1], x)


def remez(g, dg, d2g, n, iters=12):
    """Minimax (absolute error) polynomial of degree n to g on [0, 1]: coefficients c0..cn of
    x^0..x^n and the levelled error. dg and d2g are g' and g''. The reference starts at the
    Chebyshev extrema; its ends stay at 0 and 1 (where the error of these smooth functions peaks),
    the interior points move to the extrema of the error by Newton steps on its derivative."""
    m = n + 2
    x = [(1 - mp.cos(j * mp.pi / (m - 1))) / 2 for j in range(m)]
    for _ in range(iters):
        a = mp.matrix([[xi ** k for k in range(n + 1)] + [(-1) ** j] for j, xi in enumerate(x)])
        s = mp.lu_solve(a, mp.matrix([g(xi) for xi in x]))
        c, lev = [s[k] for k in range(n + 1)], s[n + 1]
        d1 = [k * c[k] for k in range(1, n + 1)]
        d2 = [k * (k - 1) * c[k] for k in range(2, n + 1)]
        moved = mp.mpf(0)
        for j in range(1, m - 1):
            t = x[j]
            for _ in range(40):
                step = (dg(t) - poly_value(d1, t)) / (d2g(t) - poly_value(d2, t))
                t -= step
                if abs(step) < mp.mpf(2) ** -100:
                    break
            assert x[j - 1] < t < x[j + 1], "extremum left its bracket"
            moved = max(moved, abs(t - x[j]))
            x[j] = t
        if moved < mp.mpf(2) ** -90:
            return c, lev
    raise AssertionError("the exchange did not converge")


def cheb_fit(g, n):
    """Coefficients in u of the degree-n interpolant of g on [-1/2, 1/2] at the Chebyshev nodes."""
    nodes = [-mp.cos((2 * j + 1) * mp.pi / (2 * (n + 1))) / 2 for j in range(n + 1)]
    a = mp.matrix([[x ** k for k in range(n + 1)] for x in nodes])
    b = mp.matrix([g(x) for x in nodes])
    return list(mp.lu_solve(a, b))


def round_word(v, where, margin=mp.mpf(2) ** -20):
    """Nearest integer to v; a value within margin of a tie would make the word depend on the
    precision of the fit, so it stops the generator."""
    r = int(mp.nint(v))
    assert abs(abs(v - r) - mp.mpf(1) / 2) > margin, f"{where}: {mp.nstr(v, 20)} is next to a tie"
    return r


class Adjusted:
    """Words that the fit does not give. Each entry holds the word the library has always used
    (its results are pinned by the same-bits digest), the fitted word and their difference; the
    generator checks that the fit still gives the recorded word, then emits the library's."""

    def __init__(self, entries, why):
        self.entries = entries  # (row, column, library word, fitted word)
        self.why = why

    def apply(self, words, name):
        for row, col, lib, fit in self.entries:
            got = words[row][col] & M32
            assert got == fit, f"{name} row {row} c{col}: fitted {got:#010x}, recorded {fit:#010x}"
            words[row][col] = lib
        return words

    def lines(self):
        """The entries as comment lines, two to a line: row, column, word, fit, difference."""
        items = [f"row {r} c{c} {lib:08x} (fit {fit:08x}, {signed(lib - fit):+d})"
                 for r, c, lib, fit in self.entries]
        return ["  " + ";  ".join(items[k:k + 2]) for k in range(0, len(items), 2)]


def signed(w):
    w &= M32
    return w - (1 << 32) if w >> 31 else w


# ---- Integer kernels -----------------------------------------------------------------------

def hi(a, b):
    return ((a & M32) * (b & M32)) >> 32


def exp2_mant(row, f):
    """exp2_mant: 2^(f/2^32) with 31 fraction bits from the row of segment f >> 27."""
    c0, c1, c2, c3 = row
    u = (f << 5) & M32
    u2 = hi(u, u)
    u3 = hi(u, u2)
    t1 = hi(u, c1) >> 4
    t2 = hi(u2, c2) >> 11
    t3 = hi(u3, c3) >> 18
    return (c0 + ((t1 + t2 + t3 + 1) >> 1)) & M32


def log2_poly(row, w):
    """log2_poly: log2(1 + w/2^32) with 31 fraction bits from the row of segment w >> 28."""
    c0, c1, c2, c3, c4 = row
    u = (w << 4) & M32
    u2 = hi(u, u)
    u3 = hi(u, u2)
    u4 = hi(u2, u2)
    t1 = hi(u, c1) >> 3
    t2 = hi(u2, c2) >> 8
    t3 = hi(u3, c3) >> 13
    t4 = hi(u4, c4) >> 17
    x = (t1 + t3 + 1 + (c0 & 1) - t2 - t4) & M32
    return ((c0 >> 1) + (signed(x) >> 1)) & M32


def sin_r31(row, h):
    """qv_sin_phase's R: |sin| with 31 fraction bits of the angle (i + h/2^32) pi/32."""
    c0, c1, c2, c3, c4 = row
    h2 = hi(h, h)
    h3 = hi(h, h2)
    h4 = hi(h2, h2)
    t1 = hi(h, c1) >> 1
    t2 = (signed(c2) * h2) >> 32
    t3 = hi(c3, h3) >> 10
    t4 = hi(c4, h4) >> 15
    t = (t1 + ((t2 >> 4) & M32) - t3 + t4 + 4 + ((c0 & 1) << 2)) & M32
    return ((c0 >> 1) + (signed(t) >> 3)) & M32


def seg_poly35(row, n, e1, sh, h32, zero):
    """seg_poly35: the row's polynomial at the centred offset, with 35 fraction bits; zero holds
    it at 0 or above. Every intermediate must fit a signed word, as the C++ assumes."""
    u = signed(h32 ^ 0x80000000)
    acc = signed(row[n])
    for k in range(n - 1, 0, -1):
        acc = signed(row[k] + ((acc * u) >> (32 + sh)))
    d = (acc * u) >> (32 + e1 - 35)
    assert -2 ** 31 <= d < 2 ** 31
    p = ((row[0] << 3) | (row[n] & 7)) + d
    return 0 if zero and p < 0 else p


# ---- Measurement ---------------------------------------------------------------------------

def grid(points, step=1):
    """Offsets of one segment as 32-bit fractions: points evenly spaced ones, the last offset and
    a few next to each end, all multiples of step (the kernel's offsets have low zero bits)."""
    pts = {0, 2 ** 32 - step}
    for j in range(1, points):
        pts.add(j * (2 ** 32) // points)
    for d in range(1, 64):
        pts.add(d * 977 * step)
        pts.add(2 ** 32 - d * 1013 * step)
    return sorted({p - p % step for p in pts})


def worst_errors(rows, offsets, exact, *values):
    """For each value(i, h): the largest |value(i, h) - exact(i, h)| over every row i and offset
    h, and where, the exact value computed once per point. 64-bit mpmath is ample for figures of
    four decimals (the values are below 2^36 units) and faster than the precision of the fits."""
    worst = [(mp.mpf(0), None) for _ in values]
    with mp.workprec(64):
        for i in range(rows):
            for h in offsets:
                x = exact(i, h)
                for k, value in enumerate(values):
                    e = abs(value(i, h) - x)
                    if e > worst[k][0]:
                        worst[k] = (e, (i, h))
    return worst


def minimax_table(name, rows, fit_row, adjusted, kernel, exact, poly, bounds, step, points, units,
                  text):
    """A table fitted row by row: fit_row(i) gives the rounded words and the levelled error of
    the fit, adjusted replaces the recorded words, and the table as emitted is measured twice
    over the grid of every segment (offsets h, 32-bit fractions, multiples of step): the integer
    kernel(row words, i, h) and the real polynomial poly(row words, x), x = h / 2^32, against
    exact(i, x), in units (of the result); bounds holds the stated bounds of the two, which the
    measurement must meet. text(lev, measured) returns the Table, which gets the words."""
    fits = [fit_row(i) for i in range(rows)]
    fitted = [[w & M32 for w in r] for r, _ in fits]
    words = adjusted.apply([list(r) for r in fitted], name)
    offsets = grid(points, step)
    x = lambda h: mp.mpf(h) / 2 ** 32
    (kern, at), (pol, _), (pol_fit, _) = worst_errors(
        rows, offsets, lambda i, h: exact(i, x(h)), lambda i, h: kernel(words[i], i, h),
        lambda i, h: poly(words[i], x(h)), lambda i, h: poly(fitted[i], x(h)))
    print(f"{name}: kernel worst at row {at[0]} h {at[1]:#010x}", file=sys.stderr)
    assert kern <= bounds[0] and pol <= bounds[1], f"{name}: a stated bound {bounds} is not met"
    n = len(offsets)
    measured = [
        f"Measured, the kernel at {n} offsets of each row: {float(kern):.4f} {units}",
        f"Measured, the words' polynomial at {n} offsets of each row: {float(pol):.4f} {units}",
        f"Measured, the fitted words' polynomial at {n} offsets: {float(pol_fit):.4f} {units}",
    ]
    table = text(max(e for _, e in fits), measured)
    table.words = words
    return table


# ---- Output --------------------------------------------------------------------------------

class Table:
    """One generated file: name (qv_sin_tab), stem (sin_tab), the purpose line, the body of the
    comment (lines), the measured lines (the figures that depend on the grid), a column header
    comment, the words, and the spelling of a row."""

    def __init__(self, name, stem, purpose, body, measured, header, words, style, command):
        self.name, self.stem, self.purpose = name, stem, purpose
        self.body, self.measured, self.header = body, measured, header
        self.words, self.style, self.command = words, style, command

    def row_text(self, row):
        if self.style == "plain":  # {0x80000000, ...},
            return "    {" + ", ".join(f"0x{w & M32:08x}" for w in row) + "},"
        return "    {{" + ", ".join(f"0x{w & M32:08x}u" for w in row) + "}},"  # {{0x...u, ...}},

    def rows_text(self):
        return [self.row_text(r) for r in self.words]

    def text(self):
        lines = [f"/* {self.purpose}", " * SPDX-License-Identifier: MIT", " *"]
        for part in (self.body, [""], self.measured, ["", "Regenerate: " + self.command]):
            lines += [(" * " + s).rstrip() for s in part]
        lines.append(" */")
        if self.header:
            lines.append("    /* " + self.header + " */")
        return "\n".join(lines + self.rows_text()) + "\n"


MEASURED = re.compile(r"^ \* Measured[^:]*: ([0-9.]+) ")


def compare(table, committed, path):
    """Differences between the regenerated text and the committed one. Lines starting
    ' * Measured' hold a figure of the dense grid: the coarse grid's figure must not exceed it."""
    new, old = table.text().splitlines(), committed.splitlines()
    faults = []
    if len(new) != len(old):
        faults.append(f"{path}: {len(old)} lines, the generator writes {len(new)}")
    for k, (a, b) in enumerate(zip(new, old)):
        ma, mb = MEASURED.match(a), MEASURED.match(b)
        if ma and mb and MEASURED.sub("", a) == MEASURED.sub("", b):
            if float(ma.group(1)) > float(mb.group(1)) + 5e-5:
                faults.append(f"{path}:{k + 1}: coarse grid measures {ma.group(1)}, "
                              f"above the recorded {mb.group(1)}")
        elif a != b:
            faults.append(f"{path}:{k + 1}:\n  committed: {b}\n  generated: {a}")
    return faults


def library_rows(name):
    """The body of each definition 'NAME = {{ ... }};' in the library's sources."""
    found = []
    src = os.path.join(ROOT, "src")
    for base, _, files in os.walk(src):
        for fn in sorted(files):
            if not fn.endswith((".cpp", ".h", ".hpp")):
                continue
            path = os.path.join(base, fn)
            with open(path, encoding="utf-8") as fh:
                text = fh.read()
            for m in re.finditer(re.escape(name) + r" = \{\{\n(.*?)\n\}\};", text, re.S):
                found.append((os.path.relpath(path, ROOT), m.group(1).splitlines()))
    return found


def check_library(table):
    """The library's definition of the table includes the generated file or holds its rows."""
    found = library_rows(table.name)
    if len(found) != 1:
        return [f"{table.name}: {len(found)} definitions in src/, expected one"]
    path, lines = found[0]
    if [s.strip() for s in lines] == [f'#include "{table.stem}.inc"']:
        return []
    body = [s for s in lines if not s.strip().startswith("/*")]
    if body != table.rows_text():
        return [f"{table.name}: the rows in {path} are not the generated ones"]
    return []


def check_constants(stem, consts):
    """Each 'kName = value' of consts is defined so in the library's sources."""
    faults = []
    text = ""
    for base, _, files in os.walk(os.path.join(ROOT, "src")):
        for fn in files:
            if fn.endswith((".cpp", ".h", ".hpp")):
                with open(os.path.join(base, fn), encoding="utf-8") as fh:
                    text += fh.read()
    for cname, value in consts.items():
        vals = set(re.findall(r"\b" + cname + r" = (\d+)", text))
        if vals != {str(value)}:
            faults.append(f"{stem}: {cname} is {sorted(vals) or 'missing'} in src/, not {value}")
    return faults


def run(builders, argv):
    """Command line of every generator: --check (coarse grid, compare, exit status 1 on any
    difference) or, by default, write the files with the figures of the dense grid."""
    check = "--check" in argv
    points = CHECK if check else DENSE
    faults = []
    for build in builders:
        table, consts = build(points)
        path = os.path.join(OUT_DIR, table.stem + ".inc")
        rel = os.path.relpath(path, ROOT)
        if check:
            try:
                with open(path, encoding="utf-8") as fh:
                    committed = fh.read()
            except OSError as e:
                faults.append(f"{rel}: {e.strerror}")
                continue
            faults += compare(table, committed, rel)
            faults += check_library(table)
            faults += check_constants(table.stem, consts)
        else:
            os.makedirs(OUT_DIR, exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(table.text())
        for s in table.measured:
            print(f"{table.name}: {s}", file=sys.stderr)
    for f in faults:
        print(f, file=sys.stderr)
    if check:
        print(f"{len(builders)} tables: {'differences found' if faults else 'as committed'}",
              file=sys.stderr)
    return 1 if faults else 0
