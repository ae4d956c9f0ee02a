#!/usr/bin/python3
# Mutation run over the library sources: seeded single changes, each built and tested.
# SPDX-License-Identifier: MIT
"""Makes seeded single changes (mutants) to the library's code and tables under src/, builds
each in a private copy of the tree, runs the unit tests and the same-bits digest on it, and
reports the mutants that no test caught.

Every .cpp, .h and .inc file under src/ is a candidate except the C++ wrapper headers
(quorvel.hpp, quorvel_io.hpp), which only the C++ tests see. A mutant is one of:
  op      a binary operator replaced (+ -, * +, / *, % /, & |, | & ^, ^ |, << >>, comparisons
          flipped or loosened, == !=, && ||, compound assignments alike), a unary ~ or ! or
          - dropped, ++ and -- swapped;
  const   an integer literal (a shift count, a constant) plus or minus one;
  table   a word of a table (a braced initializer) plus or minus one;
  delete  a one-line expression statement (assignment, increment, call) replaced by {}.

The sample takes a tenth (--table-share) from the table words and the rest from the code.
Outcomes: "stillborn" (does not compile: no behaviour), "same code" (the library's object
files are byte for byte those of the original: equivalent by construction), "killed" (a test
or the digest fails or times out), "survived". The score is killed / (killed + survived).

  /usr/bin/python3 tools/check/mutate.py --count 300 --seed 1 --jobs 3
  /usr/bin/python3 tools/check/mutate.py --dry-run --count 20    # list the sample only
  /usr/bin/python3 tools/check/mutate.py --self-test             # seconds: the sampler itself

Work goes to build-mutate/ (one copy of the tree and one build per worker); the report is
build-mutate/report.md, one line per mutant, survivors last.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIP_FILES = {"quorvel.hpp", "quorvel_io.hpp"}

BINARY = {
    "+": ["-"], "-": ["+"], "*": ["+"], "/": ["*"], "%": ["/"],
    "&": ["|"], "|": ["&", "^"], "^": ["|"], "<<": [">>"], ">>": ["<<"],
    "<": ["<=", ">"], "<=": ["<", ">="], ">": [">=", "<"], ">=": [">", "<="],
    "==": ["!="], "!=": ["=="], "&&": ["||"], "||": ["&&"],
    "+=": ["-="], "-=": ["+="], "*=": ["+="], "|=": ["&=", "^="], "&=": ["|="],
    "^=": ["|="], "<<=": [">>="], ">>=": ["<<="],
}
OP_RE = re.compile(r"<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|\|=|&=|\^=|[-+*/%&|^<>]")
NUM_RE = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|[0-9]+)([uU]?[lL]{0,2}|[lL]{1,2}[uU])(?![\w.])")
UNARY_RE = re.compile(r"[~!-](?=[\w(])")
INCDEC_RE = re.compile(r"\+\+|--")
STATEMENT_RE = re.compile(
    r"^(\s*)((\+\+|--)?\*?[A-Za-z_][\w.\[\]>-]*(\s*(\+\+|--))?"
    r"(\s*(=|\+=|-=|\*=|/=|%=|&=|\|=|\^=|<<=|>>=)\s*.+)?|[A-Za-z_][\w:]*\(.*\));\s*$")
NOT_STATEMENT = re.compile(r"^\s*(return|break|continue|goto|case|default|static|using|typedef|"
                           r"extern|namespace|const|constexpr|auto|unsigned|signed|int|char|"
                           r"bool|float|double|long|short|void|struct|enum|std::|u?int\d+_t|"
                           r"size_t|qv_\w+_t\b|static_assert|QV_CHECK|if|for|while|switch)\b")


def mask(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    (same length, newlines kept), so that offsets stay valid."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#" or (line_start and c in " \t" and
                                       text[i:].lstrip(" \t").startswith("#")):
            j = i
            while j < n:  # a directive with its continuation lines
                k = text.find("\n", j)
                k = n if k < 0 else k
                cont = k > 0 and text[k - 1] == "\\"
                j = k + 1
                if not cont:
                    break
            for k in range(i, min(j, n)):
                if out[k] != "\n":
                    out[k] = " "
            i = j
            line_start = True
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
            line_start = False
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            for k in range(i, min(j + 1, n)):
                out[k] = " "
            i = j + 1
            line_start = False
            continue
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out)


def template_spans(m):
    """Offsets inside template argument lists (std::array<..., 5>, static_cast<T>) and inside
    static_assert(...): changes there only break the build."""
    spans = []
    for hit in re.finditer(r"[\w:]<", m):
        depth, j = 0, hit.end() - 1
        while j < len(m):
            if m[j] == "<":
                depth += 1
            elif m[j] == ">":
                depth -= 1
                if depth == 0:
                    break
            elif m[j] in ";{}()" and m[j] != "(":
                break
            j += 1
        spans.append((hit.end() - 1, j + 1))
    for hit in re.finditer(r"\bstatic_assert\s*\(", m):
        depth, j = 0, hit.end() - 1
        while j < len(m):
            depth += {"(": 1, ")": -1}.get(m[j], 0)
            if depth == 0:
                break
            j += 1
        spans.append((hit.start(), j + 1))
    return spans


def inside(spans, pos):
    return any(a <= pos < b for a, b in spans)


def sites(path, text):
    """Every mutant of one file: (path, offset, length, replacement, kind, description)."""
    m = mask(text)
    spans = template_spans(m)
    found = []

    def line_of(pos):
        """line:column, both from 1"""
        line = text.count("\n", 0, pos) + 1
        return f"{line}:{pos - text.rfind(chr(10), 0, pos)}"

    for hit in OP_RE.finditer(m):
        op, pos = hit.group(), hit.start()
        before = m[pos - 1] if pos else "\n"
        after = m[hit.end()] if hit.end() < len(m) else "\n"
        # binary operators stand between spaces in this code base; unary ones and template
        # brackets do not
        if not (before in " \t" and after in " \n") or inside(spans, pos):
            continue
        if op == "&" and re.search(r"\w\s*$", m[:pos]) and re.match(r"\s*\w+\s*[,)=;]", m[hit.end():]):
            continue  # a reference declarator
        if op == "*" and re.search(r"(const|\w+_t|char|void)\s*$", m[:pos]):
            continue  # a pointer declarator
        for rep in BINARY.get(op, []):
            found.append((path, pos, len(op), rep, "op", f"line {line_of(pos)}: {op} -> {rep}"))
    for hit in UNARY_RE.finditer(m):
        pos, op = hit.start(), hit.group()
        lead = m[:pos].rstrip()
        # unary where an operand cannot precede it: after an opening bracket, a comma, an
        # operator or `return`
        if inside(spans, pos) or not (lead.endswith(tuple("([,=?:&|^+*/%<>!~")) or
                                      lead.endswith("return")) or \
                (op == "-" and m[pos - 1:pos] == "-"):
            continue
        found.append((path, pos, 1, "", "op", f"line {line_of(pos)}: unary {op} dropped"))
    for hit in INCDEC_RE.finditer(m):
        pos = hit.start()
        rep = "--" if hit.group() == "++" else "++"
        found.append((path, pos, 2, rep, "op", f"line {line_of(pos)}: {hit.group()} -> {rep}"))
    tables = [(t.start(), t.end()) for t in re.finditer(r"=\s*\{\{.*?\}\};", m, re.S)]
    for hit in NUM_RE.finditer(m):
        pos = hit.start(1)
        if inside(spans, pos):
            continue
        kind = "table" if path.endswith(".inc") or inside(tables, pos) else "const"
        digits, suffix = hit.group(1), hit.group(2)
        is_hex = digits[:2] in ("0x", "0X")
        value = int(digits, 16 if is_hex else 10)
        for delta in (1, -1):
            v = value + delta
            if v < 0:
                continue
            if is_hex:
                body = digits[2:]
                width = len(body)
                new = f"{v:0{width}x}" if body == body.lower() else f"{v:0{width}X}"
                if len(new) > width and width > 1 and body[0] == "f":
                    continue  # no carry out of a full-width word into a wider type
                rep = digits[:2] + new
            else:
                if digits.startswith("0") and len(digits) > 1:
                    continue  # octal
                rep = str(v)
            found.append((path, pos, len(digits), rep, kind,
                          f"line {line_of(pos)}: {digits}{suffix} -> {rep}{suffix}"))
    offset = 0
    lines = m.split("\n")
    prev = ""
    for raw in lines:
        body = raw.strip()
        if body and STATEMENT_RE.match(raw) and not NOT_STATEMENT.match(raw) and \
                (prev.endswith((";", "{", "}", ":", ")")) or prev.endswith("else") or not prev):
            start = offset + len(raw) - len(raw.lstrip())
            found.append((path, start, len(body), "{}", "delete",
                          f"line {line_of(start)}: deleted `{text[start:start + len(body)]}`"))
        if body:
            prev = body
        offset += len(raw) + 1
    return found


def source_files(root):
    out = []
    for dirpath, dirnames, files in os.walk(os.path.join(root, "src")):
        dirnames.sort()
        for f in sorted(files):
            if f.endswith((".cpp", ".h", ".inc")) and f not in SKIP_FILES:
                out.append(os.path.relpath(os.path.join(dirpath, f), root))
    return out


def all_mutants(root):
    muts = []
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding="utf-8") as fh:
            muts.extend(sites(rel, fh.read()))
    return muts


def sample(root, count, seed, only="", table_share=0.1):
    """count mutants, table_share of them (rounded) table words and the rest code, each part
    drawn uniformly; the tables hold about half of all sites, which would otherwise swamp the
    code."""
    muts = [m for m in all_mutants(root) if re.search(only, f"{m[0]} {m[5]}")]
    rng = random.Random(seed)
    tab = [i for i, m in enumerate(muts) if m[4] == "table"]
    code = [i for i, m in enumerate(muts) if m[4] != "table"]
    n_tab = min(len(tab), round(count * table_share))
    n_code = min(len(code), count - n_tab)
    picked = rng.sample(code, n_code) + rng.sample(tab, n_tab)
    return [muts[i] for i in sorted(picked)], len(muts)


def apply(text, mut):
    _, pos, length, rep, _, _ = mut
    return text[:pos] + rep + text[pos + length:]


# ---- Building and testing ------------------------------------------------------------------


def run(cmd, cwd=None, timeout=None):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout, text=True, errors="replace")
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        return -1, (e.stdout or "") if isinstance(e.stdout, str) else "timeout"


class Worker:
    def __init__(self, base, index, args):
        self.tree = os.path.join(base, f"w{index}", "tree")
        self.build = os.path.join(base, f"w{index}", "build")
        self.args = args

    def prepare(self):
        files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                               stdout=subprocess.PIPE, text=True, check=True).stdout.split("\n")
        if os.path.exists(self.tree):
            shutil.rmtree(self.tree)
        for rel in filter(None, files):
            src = os.path.join(ROOT, rel)
            if not os.path.isfile(src):
                continue
            dst = os.path.join(self.tree, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(src, dst)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        rc, out = run(["cmake", "-S", self.tree, "-B", self.build] + generator + [
                       "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_C_COMPILER=gcc",
                       "-DCMAKE_CXX_COMPILER=g++"])
        if rc:
            raise RuntimeError("configure failed:\n" + out)
        rc, out = run(["ctest", "--test-dir", self.build, "-N"])
        names = re.findall(r"Test\s+#\d+: (\S+)", out)
        self.tests = [t for t in names if re.fullmatch(self.args.tests, t)]
        # the unit test programs are targets of their own name, the digest is qv_digest; the
        # table check regenerates from the sources and needs no build
        self.targets = [t for t in self.tests if t.startswith("test_")] + ["qv_digest"]
        rc, out = self.build_targets()
        if rc:
            raise RuntimeError("baseline build failed:\n" + out[-4000:])
        self.baseline = self.objects()
        rc, out = self.test()
        if rc:
            raise RuntimeError("the unmutated tree fails its tests:\n" + out[-4000:])

    def build_targets(self):
        return run(["cmake", "--build", self.build, "-j", str(self.args.build_jobs), "--target"] +
                   self.targets, timeout=900)

    def objects(self):
        digest = {}
        for dirpath, _, files in os.walk(os.path.join(self.build, "CMakeFiles")):
            if "quorvel_objects.dir" not in dirpath:
                continue
            for f in files:
                if f.endswith(".o"):
                    with open(os.path.join(dirpath, f), "rb") as fh:
                        digest[f] = hashlib.sha256(fh.read()).hexdigest()
        return digest

    def test(self):
        regex = "^(" + "|".join(re.escape(t) for t in self.tests) + ")$"
        return run(["ctest", "--test-dir", self.build, "-R", regex, "-j", str(self.args.build_jobs),
                    "--timeout", str(self.args.timeout), "--stop-on-failure"], timeout=1800)

    def one(self, mut):
        path = os.path.join(self.tree, mut[0])
        with open(path, encoding="utf-8") as fh:
            original = fh.read()
        try:
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(apply(original, mut))
            rc, out = self.build_targets()
            if rc:
                return "stillborn", ""
            if self.objects() == self.baseline:
                return "same code", ""
            rc, out = self.test()
            if rc:
                failed = re.findall(r"\d+ - (\S+) \(", out)
                return "killed", ",".join(failed) or "timeout"
            return "survived", ""
        finally:
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(original)


def mutation_run(args):
    base = os.path.join(ROOT, args.work)
    muts, total = sample(ROOT, args.count, args.seed, args.only, args.table_share)
    print(f"{total} mutants in {len(source_files(ROOT))} files; sampling {len(muts)} "
          f"(seed {args.seed}) on {args.jobs} workers", flush=True)
    workers = [Worker(base, i, args) for i in range(args.jobs)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(lambda w: w.prepare(), workers))
    print("baseline built and green", flush=True)
    results = [None] * len(muts)
    free = list(workers)
    start = time.time()

    def task(i):
        w = free.pop()
        try:
            results[i] = w.one(muts[i])
        finally:
            free.append(w)
        done = sum(r is not None for r in results)
        print(f"[{done}/{len(muts)}] {muts[i][0]} {muts[i][5]}: {results[i][0]} {results[i][1]}",
              flush=True)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(task, range(len(muts))))
    write_report(os.path.join(base, "report.md"), muts, results, args, time.time() - start)
    survived = sum(r[0] == "survived" for r in results)
    return 1 if survived else 0


def write_report(path, muts, results, args, secs):
    counts = {}
    for r in results:
        counts[r[0]] = counts.get(r[0], 0) + 1
    killed, survived = counts.get("killed", 0), counts.get("survived", 0)
    changing = killed + survived
    lines = [f"# Mutation run: seed {args.seed}, {len(muts)} mutants, {secs:.0f} s", "",
             f"killed {killed} of {changing} that build and change the object code"
             f" ({100.0 * killed / max(changing, 1):.1f}%); stillborn {counts.get('stillborn', 0)},"
             f" same code {counts.get('same code', 0)}", ""]
    order = sorted(range(len(muts)), key=lambda i: (results[i][0] == "survived", i))
    for i in order:
        lines.append(f"- {results[i][0]}: {muts[i][0]} {muts[i][5]}"
                     + (f" ({results[i][1]})" if results[i][1] else ""))
    with open(path, "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines) + "\n")
    print("\n".join(lines[:3]))
    for i in order:
        if results[i][0] == "survived":
            print(f"SURVIVED {muts[i][0]} {muts[i][5]}")
    print(f"report: {path}")


def self_test():
    """The masking, the site finder and the sampler on a fixture and on the real tree."""
    fixture = ('/* a + b */ int f(int a, int b) // c - d\n{\n    x = "p + q";\n'
               "    a += b << 3;\n    return a < b ? ~a : 0x1Fu;\n}\n#define M (1 + 2)\n"
               "static_assert(sizeof(int) == 4);\nstd::array<int, 5> t = {{7, 8}};\n")
    found = sites("fixture.cpp", fixture)
    descs = [s[5] for s in found]
    expect = ["line 4:7: += -> -=", "line 4:12: << -> >>", "line 5:14: < -> <=",
              "line 5:14: < -> >", "line 5:20: unary ~ dropped", "line 4:15: 3 -> 4",
              "line 4:15: 3 -> 2", "line 5:25: 0x1Fu -> 0x20u", "line 5:25: 0x1Fu -> 0x1Eu",
              "line 4:5: deleted `a += b << 3;`", "line 3:5: deleted `x = \"p + q\";`",
              "line 9:26: 7 -> 8", "line 9:26: 7 -> 6", "line 9:29: 8 -> 9", "line 9:29: 8 -> 7"]
    if sum(s[4] == "table" for s in found) != 4:
        problems = ["the table words are not told apart"]
    else:
        problems = []
    problems += [f"missing: {e}" for e in expect if e not in descs]
    problems += [f"unexpected: {d}" for d in descs if d not in expect]
    for s in found:
        if apply(fixture, s) == fixture:
            problems.append(f"no change: {s[5]}")
    a, total = sample(ROOT, 300, 1)
    b, _ = sample(ROOT, 300, 1)
    if len(a) != 300:
        problems.append(f"a sample of {len(a)}, not 300")
    if a != b:
        problems.append("the sample is not reproducible")
    if total < 300:
        problems.append(f"only {total} mutants in src/")
    if sum(s[4] == "table" for s in a) != 30:
        problems.append("not a tenth of the sample from the tables")
    for s in a:
        with open(os.path.join(ROOT, s[0]), encoding="utf-8") as fh:
            text = fh.read()
        if apply(text, s) == text:
            problems.append(f"no change: {s[0]} {s[5]}")
    for p in problems:
        print("self-test:", p)
    print(f"self-test: {len(found)} fixture sites, {total} in src/, "
          f"{'FAILED' if problems else 'ok'}")
    return 1 if problems else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--count", type=int, default=300, help="mutants to sample (default 300)")
    ap.add_argument("--seed", type=int, default=1, help="sampling seed (default 1)")
    ap.add_argument("--jobs", type=int, default=3, help="workers, each with its own tree")
    ap.add_argument("--build-jobs", type=int, default=2, help="build and ctest jobs per worker")
    ap.add_argument("--timeout", type=int, default=120, help="seconds per test program")
    ap.add_argument("--work", default="build-mutate", help="work directory under the tree")
    ap.add_argument("--table-share", type=float, default=0.1, help="share of table words")
    ap.add_argument("--tests", default=r"test_\w+|digest|generated_tables",
                    help="regex (full match) of the ctest names run on each mutant")
    ap.add_argument("--only", default="", help="regex: mutants whose file and line match")
    ap.add_argument("--dry-run", action="store_true", help="list the sampled mutants only")
    ap.add_argument("--self-test", action="store_true", help="check the tool itself")
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    if args.dry_run:
        muts, total = sample(ROOT, args.count, args.seed, args.only, args.table_share)
        for mut in muts:
            print(f"{mut[0]} {mut[5]}")
        print(f"{len(muts)} of {total} mutants")
        return 0
    return mutation_run(args)


if __name__ == "__main__":
    sys.exit(main())
