#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks tools/common/catalogue.def against the header and every table still keyed by name.

Usage: check_catalogue.py ROOT      (the source tree)

The catalogue is the one list of the exported functions. This check holds it and the header in
step, and every table that says something per function by name in step with its rows:

  - the header: every function declared QV_API has exactly one row, every row a declaration;
  - the rows: nine columns on one line; shape, domain and accuracy among those the catalogue's
    comment lists; the reference one of catalogue_ref.h; the counterpart none, a flt_ helper of
    catalogue_float.h or a float function of <math.h>; an approximate function (accuracy other
    than exact) has a reference;
  - each shape and domain a row uses is handled where the rows are expanded: qvcalc's enums and
    Call<Shape::...>, the thread test's call_SHAPE, the ARM driver's CALL_SHAPE and D_domain, the
    benchmark's Domain::domain;
  - qvcalc's summaries (kSummaries): one per row;
  - the every-input engine: kUnaryRefs holds exactly the rows with accuracy "every" (each of a
    one-argument shape), kPairFns those with "pairs", binary_functions() samplers exactly the
    rows with "samples" or "pairs";
  - check_reference.py's mpmath values: exactly the rows with accuracy "every";
  - tests/accuracy_bounds.txt: bounds of rows with accuracy "every" only;
  - the digest: one section per digest column value (plus the data words' section), each row's
    function called;
  - the fuzz targets: fuzz/fuzz_NAME.cpp calls every function whose row names NAME, and the
    table of fuzz/README.md lists it under that target.

Prints one line per fault and exits 1 on any.
"""
import os
import re
import sys

ROW = re.compile(r"^\s*QV_CATALOGUE_ROW\(\s*(\w+),\s*(\w+),\s*(\w+),\s*(\w+),\s*(\d+),\s*(\w+),\s*(\w+),"
                 r"\s*(\w+),\s*(\w+)\s*\)\s*$")
COLUMNS = ("name", "shape", "domain", "counterpart", "goal", "reference", "accuracy", "digest", "fuzz")
# The one section of the digest that is not a row's: the header's data words.
DATA_SECTIONS = {"xtof_tab_xtod_tab"}


def short_name(name):
    """qvtool::short_name of catalogue_name.h: sinx -> sin, addx_sat -> add_sat, itox stays."""
    stem, sep, rest = name.partition("_")
    if len(stem) > 1 and stem.endswith("x") and not stem.endswith("tox"):
        return stem[:-1] + sep + rest
    return name


def read(root, path):
    with open(os.path.join(root, path)) as f:
        return f.read()


def block(text, start, end):
    """The text from the first `start` to the next `end` after it ('' if start is missing)."""
    a = text.find(start)
    if a < 0:
        return ""
    b = text.find(end, a + len(start))
    return text[a:b if b >= 0 else len(text)]


def compare(faults, what, have, want):
    for n in sorted(want - have):
        faults.append(f"{what}: missing {n}")
    for n in sorted(have - want):
        faults.append(f"{what}: {n} is not in the catalogue (or not with that accuracy)")


def main():
    (root,) = sys.argv[1:]
    faults = []
    cat_path = "tools/common/catalogue.def"
    text = read(root, cat_path)
    comment = text[:text.find("*/")]

    def listed(section):
        part = comment.split(section, 1)[1].split("\n *\n", 1)[0]
        return set(re.findall(r"^ \*   (\w+)\s", part, re.M))

    shapes, domains, accuracies = listed("Shapes ("), listed("Domains ("), listed("Accuracy (")
    references = set(re.findall(r"inline constexpr Ref (\w+)\{", read(root, "tools/common/catalogue_ref.h")))
    helpers = set(re.findall(r"static inline \w+ (flt_\w+)\(", read(root, "tools/common/catalogue_float.h")))

    rows = []
    for n, line in enumerate(text.splitlines(), 1):
        if "QV_CATALOGUE_ROW(" not in line or line.lstrip().startswith(("*", "/*", "#")):
            continue
        m = ROW.match(line)
        if not m:
            faults.append(f"{cat_path}:{n}: not a one-line row of the nine columns "
                          f"({', '.join(COLUMNS)}): {line.strip()}")
            continue
        r = dict(zip(COLUMNS, m.groups()))
        rows.append(r)
        where = f"{cat_path}:{n}: {r['name']}"
        for col, allowed in (("shape", shapes), ("domain", domains), ("accuracy", accuracies),
                             ("reference", references)):
            if r[col] not in allowed:
                faults.append(f"{where}: {col} {r[col]} is not one of {', '.join(sorted(allowed))}")
        cp = r["counterpart"]
        if cp != "none" and cp not in helpers and (cp.startswith("flt_") or not cp.endswith("f")):
            faults.append(f"{where}: counterpart {cp} is neither none, a helper of catalogue_float.h "
                          "nor a float function of <math.h>")
        if r["accuracy"] != "exact" and r["reference"] == "none":
            faults.append(f"{where}: accuracy {r['accuracy']} needs a reference to measure against")

    # The header.
    header = read(root, "src/quorvel.h")
    declared = re.findall(r"\bQV_API\s+(?!extern\b)[\w\s\*]*?\bqv_(\w+)\s*\(", header)
    names = [r["name"] for r in rows]
    for name in sorted(set(declared)):
        k = names.count(name)
        if k != 1:
            faults.append(f"qv_{name} is declared in the header but has {k} catalogue rows (want 1)")
    for name in sorted(set(names) - set(declared)):
        faults.append(f"catalogue row {name}: no function qv_{name} is declared QV_API in the header")
    if len(set(declared)) != len(declared):
        faults.append("a function is declared twice in the header")
    if not declared:
        faults.append("no QV_API function found in src/quorvel.h")

    def with_accuracy(a):
        return {r["name"] for r in rows if r["accuracy"] == a}

    # Where the rows are expanded: every shape and domain in use has its handling.
    qvcalc_h = read(root, "tools/qvcalc/qvcalc.h")
    qvcalc_fn = read(root, "tools/qvcalc/qvcalc_functions.cpp")
    threads = read(root, "tests/test_threads.cpp")
    driver = read(root, "perf/arm_count_driver.c")
    bench = read(root, "bench/bench.cpp")
    shape_enum = set(re.findall(r"\w+", block(qvcalc_h, "enum class Shape {", "};")))
    domain_enum = set(re.findall(r"\w+", block(qvcalc_h, "enum class Domain {", "};")))
    for shape in sorted({r["shape"] for r in rows}):
        for where, found in (("qvcalc.h's enum Shape", shape in shape_enum),
                             ("qvcalc_functions.cpp's Call<Shape::...>", f"struct Call<Shape::{shape}>" in qvcalc_fn),
                             ("test_threads.cpp's call_SHAPE", f"call_{shape}(" in threads),
                             ("arm_count_driver.c's CALL_SHAPE", f"CALL_{shape}(" in driver)):
            if not found:
                faults.append(f"shape {shape}: no handling in {where}")
    for domain in sorted({r["domain"] for r in rows}):
        for where, found in (("qvcalc.h's enum Domain", domain in domain_enum),
                             ("arm_count_driver.c (D_domain)", re.search(rf"\bD_{domain}\b", driver)),
                             ("bench.cpp (Domain::domain)", f"Domain::{domain}:" in bench)):
            if not found:
                faults.append(f"domain {domain}: no arguments in {where}")

    # qvcalc's summaries.
    summaries = set(re.findall(r'^\s+\{"(\w+)", "', block(qvcalc_fn, "const Summary kSummaries[] = {", "};"), re.M))
    compare(faults, "qvcalc_functions.cpp kSummaries", summaries, set(names))

    # The every-input engine.
    engine = read(root, "tools/qvcalc/qvcalc_exhaustive.cpp")
    unary = set(re.findall(r'^        \{"(\w+)",', block(engine, "const UnaryRefs kUnaryRefs[] = {", "\n};"), re.M))
    compare(faults, "qvcalc_exhaustive.cpp kUnaryRefs", unary, with_accuracy("every"))
    for r in rows:
        if r["accuracy"] == "every" and r["shape"] not in ("X_FRAC", "X_FRAC_REC"):
            faults.append(f"{r['name']}: accuracy every takes a one-argument shape, not {r['shape']}")
    pairs = set(re.findall(r'^    \{"(\w+)",', block(engine, "const PairFn kPairFns[] = {", "\n};"), re.M))
    compare(faults, "qvcalc_exhaustive.cpp kPairFns", pairs, with_accuracy("pairs"))
    samplers = {s.split(" ")[0] for s in re.findall(r'^        \{"([\w ()]+)", "',
                                                     block(engine, "const std::vector<Binary> &binary_functions()", "\n}\n"), re.M)}
    compare(faults, "qvcalc_exhaustive.cpp binary_functions()", samplers,
            {short_name(n) for n in with_accuracy("samples") | with_accuracy("pairs")})

    # check_reference.py and the bounds file.
    truth = set(re.findall(r'^\s+"(\w+)": lambda', block(read(root, "tools/check/check_reference.py"), "def truth(", "}[fn]"), re.M))
    compare(faults, "check_reference.py truth()", truth, {short_name(n) for n in with_accuracy("every")})
    every_short = {short_name(n) for n in with_accuracy("every")}
    for n, line in enumerate(read(root, "tests/accuracy_bounds.txt").splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if words and words[0] not in every_short:
            faults.append(f"tests/accuracy_bounds.txt:{n}: {words[0]} is no row with accuracy every")

    # The digest.
    digest = read(root, "tests/digest/digest.cpp")
    sections = set(re.findall(r'\b(?:section|unary|with_record)\("qv_(\w+)"', digest))
    compare(faults, "tests/digest/digest.cpp sections", sections, {r["digest"] for r in rows} | DATA_SECTIONS)
    code = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', digest)  # the calls, not the section names
    for r in rows:
        if not re.search(rf"\bqv_{r['name']}\b", code):
            faults.append(f"tests/digest/digest.cpp never calls qv_{r['name']}")

    # The fuzz targets.
    readme = read(root, "fuzz/README.md")
    for target in sorted({r["fuzz"] for r in rows}):
        path = f"fuzz/fuzz_{target}.cpp"
        if not os.path.exists(os.path.join(root, path)):
            faults.append(f"fuzz target {path} is named by the catalogue but does not exist")
            continue
        source = read(root, path)
        line = next((l for l in readme.splitlines() if l.startswith(f"| `fuzz_{target}` |")), "")
        if not line:
            faults.append(f"fuzz/README.md: no table row for fuzz_{target}")
        for r in rows:
            if r["fuzz"] != target:
                continue
            if not re.search(rf"\bqv_{r['name']}\b", source):
                faults.append(f"{path} does not call qv_{r['name']}")
            if line and not re.search(rf"\b{r['name']}\b", line):
                faults.append(f"fuzz/README.md: the row of fuzz_{target} does not list {r['name']}")

    for f in faults:
        print(f)
    if faults:
        sys.exit(1)
    print(f"check_catalogue: {len(rows)} rows, {len(declared)} functions, one row each; "
          "every table keyed by name agrees with them")


if __name__ == "__main__":
    main()
