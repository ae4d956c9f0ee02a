#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that tools/common/catalogue.def lists every function the public header exports, once each.

Usage: check_catalogue.py HEADER CATALOGUE

Every function declared QV_API in HEADER (data words, declared extern, are left out) must have
exactly one QV_CATALOGUE_ROW in CATALOGUE and every row a declared function; the shapes and
domains of the rows must be among those the catalogue's comment lists. Prints one line per
fault and exits 1 on any.
"""
import re
import sys

ROW = re.compile(r"^\s*QV_CATALOGUE_ROW\(\s*(\w+),\s*(\w+),\s*(\w+),\s*(\w+),\s*(\d+)\s*\)\s*$")


def main():
    header_path, catalogue_path = sys.argv[1:]
    header = open(header_path).read()
    # Declarations may span lines; data words are "QV_API extern ...".
    declared = re.findall(r"\bQV_API\s+(?!extern\b)[\w\s\*]*?\bqv_(\w+)\s*\(", header)
    faults = []
    text = open(catalogue_path).read()
    comment = text[:text.find("*/")]
    listed = lambda section: set(re.findall(r"^ \*   (\w+)\s", comment.split(section, 1)[1].split("\n *\n", 1)[0], re.M))
    shapes, domains = listed("Shapes ("), listed("Domains (")
    rows = []
    for n, line in enumerate(text.splitlines(), 1):
        if "QV_CATALOGUE_ROW(" not in line or line.lstrip().startswith(("*", "/*", "#")):
            continue
        m = ROW.match(line)
        if not m:
            faults.append(f"{catalogue_path}:{n}: not a one-line row: {line.strip()}")
            continue
        name, shape, domain, _counterpart, _goal = m.groups()
        rows.append(name)
        if shape not in shapes:
            faults.append(f"{catalogue_path}:{n}: shape {shape} of {name} is not in the list of shapes")
        if domain not in domains:
            faults.append(f"{catalogue_path}:{n}: domain {domain} of {name} is not in the list of domains")
    for name in sorted(set(declared)):
        k = rows.count(name)
        if k != 1:
            faults.append(f"qv_{name} is declared in the header but has {k} catalogue rows (want 1)")
    for name in sorted(set(rows) - set(declared)):
        faults.append(f"catalogue row {name}: no function qv_{name} is declared QV_API in the header")
    if len(set(declared)) != len(declared):
        faults.append("a function is declared twice in the header")
    if not declared:
        faults.append(f"no QV_API function found in {header_path}")
    for f in faults:
        print(f)
    if faults:
        sys.exit(1)
    print(f"check_catalogue: {len(rows)} rows, {len(declared)} functions, one row each")


if __name__ == "__main__":
    main()
