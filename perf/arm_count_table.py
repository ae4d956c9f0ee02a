#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the driver's output and the plugin's markers into the instruction-count table.

Usage: arm_count_table.py DRIVER_OUT MARKS SIZES [--build-type T] [--write DOC]
  DRIVER_OUT  stdout of arm_count_driver ("m ..." and "row ..." lines)
  MARKS       the insn_count plugin's output ("id count" per marker)
  SIZES       output of `size -A` for the shared object
  --write DOC replace the "## ARM instruction counts" section of DOC with the table
Prints the section. Asserts nothing about the counts.
"""
import re
import sys

HEADING = "## ARM instruction counts"


def main():
    args = sys.argv[1:]
    doc = None
    if "--write" in args:
        i = args.index("--write")
        doc = args[i + 1]
        del args[i:i + 2]
    build_type = "unknown"
    if "--build-type" in args:
        i = args.index("--build-type")
        build_type = args[i + 1] or "none"
        del args[i:i + 2]
    driver_out, marks_file, sizes_file = args

    marks = {}
    for line in open(marks_file):
        k, v = line.split()
        marks[int(k)] = int(v)
    calls, rows = {}, []
    for line in open(driver_out):
        if line.startswith("m "):
            _, k, n, _label = line.rstrip("\n").split(" ", 3)
            calls[int(k)] = int(n)
        elif line.startswith("row "):
            _, fn, ref, rest = line.rstrip("\n").split(" ", 3)
            target, name, ref_name = rest.split("|")
            rows.append((int(fn), int(ref), target, name, ref_name))

    def delta(k):
        return marks[2 * k + 1] - marks[2 * k]

    overhead = delta(0)  # the empty loop: the markers' own instructions

    def per_call(k):
        return (delta(k) - overhead) / calls[k]

    helper = next((per_call(fn) for fn, _, _, name, _ in rows if "division helper" in name), None)
    sizes = {}
    for line in open(sizes_file):
        f = line.split()
        if len(f) >= 2 and f[0] in (".text", ".rodata") and f[1].isdigit():
            sizes[f[0]] = int(f[1])

    out = [HEADING, "",
           "Guest instructions executed per call on 32-bit ARM soft-float (armv5te, Debian armel),",
           "counted under `qemu-arm` by the TCG plugin `perf/insn_count.c` and averaged over a",
           "fixed set of 64 arguments per function (`perf/arm_count_driver.c`, values at 16",
           "fraction bits in each function's domain). A count runs from the PLT entry through the",
           "function and everything it calls to its return; the caller's argument set-up and",
           "branch are not counted. The counterpart is the soft-float code a user would call",
           "instead, on the same values as floats (libm of the armel C library, libgcc's",
           "soft-float helpers, snprintf). The library was built with the test command's",
           f"armel configuration (`CMAKE_BUILD_TYPE={build_type}`).", "",
           "Regenerate (after `bash scripts/test.sh`, which builds `build-test/armel`):", "",
           "    bash perf/arm-count.sh build-test/armel --write docs/performance.md", "",
           "| Function | Instructions per call | Target | Soft-float counterpart | Instructions per call |",
           "|---|---:|---|---|---:|"]
    missed = []
    for fn, ref, target, name, ref_name in rows:
        n = per_call(fn)
        shown_target = target if target != "-" else ""
        limit = None
        if target.startswith("<="):
            limit = float(target[2:])
        elif target == "~helper" and helper is not None:
            limit = 1.1 * helper
            shown_target = f"<= {limit:.1f} (helper + 10%)"
        if limit is not None and n > limit:
            missed.append(f"`{name.split()[0]}` ({n:.1f} > {limit:.1f})")
            shown_target += " (missed)"
        ref_count = f"{per_call(ref):.1f}" if ref >= 0 else ""
        ref_shown = f"`{ref_name}`" if ref_name else ""
        name_shown = f"`{name}`" if name.startswith("qv_") else name
        out.append(f"| {name_shown} | {n:.1f} | {shown_target} | {ref_shown} | {ref_count} |")
    text, rodata = sizes.get(".text", 0), sizes.get(".rodata", 0)
    out += ["",
            f"Shared object `libquorvel.so.0` on armel: `.text` {text} bytes, `.rodata` {rodata}"
            f" bytes, together {text + rodata} bytes ({(text + rodata) / 1024:.1f} KiB;"
            " the aim is at most 12 KiB).", ""]
    if text + rodata > 12 * 1024:
        missed.append(f"the size ({text + rodata} > {12 * 1024} bytes)")
    out.append("Over their figure: " + (", ".join(missed) if missed else "none") + ".")
    if missed:
        out += ["", "Where a function misses its figure, its disassembly"
                " (`arm-linux-gnueabi-objdump -d build-test/armel/libquorvel.so`) shows why:"
                " usually a 64-bit shift or compare the compiler could not narrow, a kernel"
                " not inlined, or a table read word by word."]
    section = "\n".join(out) + "\n"
    print(section, end="")

    if doc:
        try:
            old = open(doc).read()
        except FileNotFoundError:
            old = "# Performance\n\n"
        m = re.search(r"^" + re.escape(HEADING) + r"\n.*?(?=^## |\Z)", old, flags=re.S | re.M)
        if m:
            new = old[:m.start()] + section + ("\n" if old[m.end():] else "") + old[m.end():]
        else:  # first section of the file, before any other
            first = re.search(r"^## ", old, flags=re.M)
            at = first.start() if first else len(old)
            new = old[:at].rstrip("\n") + "\n\n" + section + ("\n" + old[at:] if first else "")
        open(doc, "w").write(new)


if __name__ == "__main__":
    main()
