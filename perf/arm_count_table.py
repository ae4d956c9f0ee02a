#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the count driver's runs into the ARM instruction-count table, sizes and bar chart.

Usage: arm_count_table.py --run NAME=DRIVER_OUT,MARKS [--run ...] --sizes NAME=SIZES,SYMBOLS
                          [--sizes ...] [--sources SRC_DIR] [--build-type T] [--check]
                          [--write DOC] [--svg SVG]
  --run      one driver run: its stdout ("m", "row" and "ref" lines of perf/arm_count_driver.c)
             and the insn_count plugin's markers; NAME is shared, static, o2 (a RelWithDebInfo
             build's shared object) or thumb
  --sizes    `size -A` and `nm -S -C` of a shared object (shared or thumb)
  --sources  the library sources, whose banner sections name the families of the size table
  --archive  libquorvel.a of the ARM build, with --includes DIR:DIR (quorvel.h and
             quorvel_version.h): links the three static programs of the static-link table
  --check    exit 1 when a count of the shared object or of o2 exceeds its catalogue goal, or a
             thumb count exceeds the shared one by more than THUMB_SLACK
  --write    replace the "## ARM instruction counts" section of DOC with the tables
  --svg      write the bar chart (instructions per call, quorvel beside its soft-float
             counterpart, log scale) to SVG
Prints the section.
"""
import math
import os
import re
import subprocess
import sys

HEADING = "## ARM instruction counts"
COLUMNS = {"shared": "ARM, shared (PLT)", "static": "ARM, static",
           "o2": "ARM -O2 (RelWithDebInfo), shared", "thumb": "Thumb, shared"}
# The most a Thumb count may exceed the ARM one (--check): the library is ARM code in a Thumb
# build, and a call from Thumb code costs the interworking branch only.
THUMB_SLACK = 3
# The arguments each domain of tools/common/catalogue.def gives at the driver's 16 fraction bits.
DOMAINS = {
    "any": "every word", "integer": "integers in ±2^15", "positive": "2^-16 .. 2^15, log",
    "angle": "[-π, π]", "unit": "[-1, 1]", "exp2_arg": "[-16, 15]", "exp_arg": "[-16, 15] · ln 2",
    "exp10_arg": "[-16, 15] · log10 2", "factors": "a, b in ±2^7",
    "divisor": "a any, \\|b\\| log", "quotient": "\\|b\\| log, \\|a / b\\| < 2^14",
    "power": "x log, y in [-4, 4]", "any text": "every word, as \"%.6f\" text",
}


def parse_args(argv):
    opts = {"run": {}, "sizes": {}, "sources": None, "build_type": "unknown", "check": False,
            "write": None, "svg": None, "archive": None, "includes": ""}
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--check":
            opts["check"] = True
            i += 1
            continue
        val = argv[i + 1]
        if a in ("--run", "--sizes"):
            name, files = val.split("=", 1)
            opts[a[2:]][name] = files.split(",")
        elif a in ("--sources", "--archive", "--includes"):
            opts[a[2:]] = val
        elif a == "--build-type":
            opts["build_type"] = val or "none"
        elif a == "--write":
            opts["write"] = val
        elif a == "--svg":
            opts["svg"] = val
        else:
            sys.exit(f"arm_count_table.py: unknown option {a}")
        i += 2
    return opts


def read_run(driver_out, marks_file):
    """Per-call counts by measurement id, the catalogue rows and the reference rows."""
    marks = {}
    for line in open(marks_file):
        k, v = line.split()
        marks[int(k)] = int(v)
    calls, rows, refs, elems = {}, [], [], []
    for line in open(driver_out):
        line = line.rstrip("\n")
        if line.startswith("m "):
            _, k, n, _label = line.split(" ", 3)
            calls[int(k)] = int(n)
        elif line.startswith("row "):
            _, fn, cp, rest = line.split(" ", 3)
            goal, name, counterpart, domain = rest.split("|")
            rows.append({"fn": int(fn), "cp": int(cp), "goal": int(goal), "name": name,
                         "counterpart": counterpart, "domain": domain})
        elif line.startswith("ref "):
            k, label = line[4:].split("|", 1)
            refs.append({"fn": int(k), "name": label})
        elif line.startswith("elem "):
            head, label = line[5:].split("|", 1)
            k, n, goal = head.split()
            elems.append({"fn": int(k), "n": int(n), "goal": int(goal), "name": label})

    def delta(k):
        return marks[2 * k + 1] - marks[2 * k]
    overhead = delta(0)  # the empty loop: the markers' own instructions
    per_call = {k: (delta(k) - overhead) / n for k, n in calls.items()}
    return per_call, rows, refs, elems


def read_sizes(size_file, symbol_file):
    sections = {}
    for line in open(size_file):
        f = line.split()
        if len(f) >= 2 and f[0] in (".text", ".rodata") and f[1].isdigit():
            sections[f[0]] = int(f[1])
    found, real = [], {}
    for line in open(symbol_file):
        m = re.match(r"^([0-9a-f]+) [tT] __real_(\w+)$", line.strip())
        if m:  # Thumb code called from ARM: the symbol names a stub, the code is here
            real[m.group(2)] = int(m.group(1), 16)
    for line in open(symbol_file):
        m = re.match(r"^([0-9a-f]+) ([0-9a-f]+) ([tTrRdDbB]) (.+)$", line.strip())
        if m:
            addr = real.get(m.group(4), int(m.group(1), 16))
            found.append((addr & ~1, int(m.group(2), 16), m.group(3).lower(), m.group(4)))
    # (Thumb code addresses carry the mode in bit 0.) Each byte once: aliases and entry points inside another symbol (__aeabi_dsub falls into
    # __subdf3) count only the bytes no earlier symbol covers.
    symbols, covered = [], 0
    for addr, size, kind, name in sorted(found):
        new = max(0, addr + size - max(addr, covered))
        covered = max(covered, addr + size)
        if new:
            symbols.append((name, new, kind))
    return sections, symbols


SHARED_KERNELS = "Kernels shared by families (src/detail)"
# The families' sources in the order of the header; a source not listed comes after them.
SOURCE_ORDER = ["arith", "divide", "saturate", "float", "roots", "exp", "log", "pow", "trig",
                "angles", "text_int", "text_xtoa", "text_fixed", "text_parse"]


def families(src_dir):
    """[(file, first line, title)] of the banner sections, and the sources' lines. A source
    without banners is one family, named by its purpose line; the internal headers of
    src/detail, whose out-of-line kernels and tables several families use, are one more."""
    banners, lines = [], {}
    detail = os.path.join(src_dir, "detail")
    def rank(fn):
        stem = fn[:-len(".cpp")]
        return (SOURCE_ORDER.index(stem) if stem in SOURCE_ORDER else len(SOURCE_ORDER), fn)
    for fn in sorted((f for f in os.listdir(src_dir) if f.endswith(".cpp")), key=rank):
        text = open(os.path.join(src_dir, fn)).read().splitlines()
        lines[fn] = text
        found = [(fn, i, text[i + 1].lstrip(" *").strip()) for i in range(len(text) - 2)
                 if text[i].startswith("/* ====") and text[i + 2].startswith(" * ====")]
        if not found:  # a file of one family: its purpose line names it
            purpose = next((re.sub(r"^ \* quorvel: ", "", t).rstrip(".") for t in text
                            if t.startswith(" * quorvel: ")), fn)
            found = [(fn, 0, purpose[:1].upper() + purpose[1:])]
        banners += found
    if os.path.isdir(detail):
        for fn in sorted(os.listdir(detail)):
            if fn.endswith(".h"):
                key = os.path.join("detail", fn)
                lines[key] = open(os.path.join(detail, fn)).read().splitlines()
                banners.append((key, 0, SHARED_KERNELS))
    return banners, lines


def family_of(symbol, banners, lines):
    base = re.sub(r"^\(anonymous namespace\)::", "", symbol)
    base = re.sub(r"\(.*$", "", base).split("::")[-1].strip()
    if not re.match(r"^\w+$", base):
        return None
    pat = re.compile(r"^\S.*\b" + re.escape(base) + r"\s*[(=[]|^\S.*\b" + re.escape(base) + r"$")
    for fn, text in lines.items():
        for i, line in enumerate(text):
            if pat.search(line) and not line.startswith(("/*", " *", "//", "#")):
                title = None
                for bfn, bi, btitle in banners:
                    if bfn == fn and bi <= i:
                        title = btitle
                return title or "shared helpers"
    return None


def size_table(sizes, src_dir):
    """Markdown lines: .text + .rodata per family of the sources, per shared object."""
    banners, lines = families(src_dir) if src_dir else ([], {})
    order = list(dict.fromkeys(t for _, _, t in banners))
    per = {}
    for name, (sections, symbols) in sizes.items():
        fam = {}
        for sym, size, kind in symbols:
            if kind not in ("t", "r"):
                continue
            f = family_of(sym, banners, lines) if src_dir else None
            if f is None:
                f = "compiler helpers" if sym.startswith("__") else "other"
            fam[f] = fam.get(f, 0) + size
        total = sections.get(".text", 0) + sections.get(".rodata", 0)
        fam["(sections, padding and start-up code)"] = total - sum(fam.values())
        per[name] = (fam, total, sections)
    names = [n for n in ("shared", "thumb") if n in per]
    keys = [k for k in order if any(k in per[n][0] for n in names)]
    keys += sorted({k for n in names for k in per[n][0]} - set(keys))
    head = "| Family (source section) | " + " | ".join(
        {"shared": "ARM, bytes", "thumb": "Thumb, bytes"}[n] for n in names) + " |"
    out = [head, "|---|" + "---:|" * len(names)]
    for k in keys:
        out.append(f"| {k} | " + " | ".join(str(per[n][0].get(k, 0)) for n in names) + " |")
    out.append("| **.text + .rodata** | " + " | ".join(f"**{per[n][1]}**" for n in names) + " |")
    return out, per


# The static programs of the static-link table: what each calls.
STATIC_PROGRAMS = [
    ("sine only", "qv_sinx", "return qv_sinx(x, 16) & 1;"),
    ("square root only", "qv_sqrtx", "return qv_sqrtx(x, 16) & 1;"),
    ("the text functions only", "qv_itoa, qv_xtoa, qv_xtoa_fixed, qv_atox",
     "char b[48]; qv_itoa(b, x); qv_xtoa(b, x, 16, 6); qv_xtoa_fixed(b, x, 16, 6); "
     "return qv_atox(b, 0, 16) & 1;"),
    ("a set of 13 math functions", "qv_sinx, qv_cosx, qv_expx, qv_logx, qv_sqrtx, qv_powx, "
     "qv_atan2x, qv_atanx, qv_asinx, qv_tanx, qv_hypotx, qv_mulx, qv_divx",
     "int32_t s = qv_sinx(x, 16) ^ qv_cosx(x, 16) ^ qv_expx(x, 16) ^ qv_logx(x, 16) ^ "
     "qv_sqrtx(x, 16) ^ qv_powx(x, 16, x, 16) ^ qv_atan2x(x, x, 16) ^ qv_atanx(x, 16) ^ "
     "qv_asinx(x, 16) ^ qv_tanx(x, 16) ^ qv_hypotx(x, x) ^ qv_mulx(x, x, 16) ^ "
     "qv_divx(x, x, 16); return s & 1;"),
]
# The most bytes the 13-function set may pull in (its row states the goal and whether it holds).
STATIC_SET_GOAL = 6000


def archive_bytes(map_file, archive):
    """(bytes, members): the .text* and .rodata* input sections that the link map shows taken
    from archive, summed, and the archive members they come from. Only the memory map counts:
    the list of discarded input sections before it (duplicate COMDAT copies, and with
    --gc-sections every unreferenced function) names sections that are not in the program."""
    name = os.path.basename(archive)
    total, members = 0, set()
    pending = None
    in_map = False
    for line in open(map_file):
        if line.startswith("Linker script and memory map"):
            in_map = True
            continue
        if not in_map:
            continue
        m = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if not m and pending:
            m2 = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m2:
                m = (pending,) + m2.groups()
        elif m:
            m = m.groups()
        pending = None
        if not m:
            m1 = re.match(r"^ (\.\S+)\s*$", line)
            pending = m1.group(1) if m1 else None
            continue
        sec, _addr, size, origin = m
        mm = re.search(re.escape(name) + r"\(([^)]*)\)", origin)
        if mm and sec.startswith((".text", ".rodata")):
            total += int(size, 16)
            if int(size, 16):
                members.add(re.sub(r"\.cpp\.o$|\.o$", "", mm.group(1)))
    return total, sorted(members)


def static_link_table(archive, includes):
    """Markdown lines: four programs linked with the ARM libquorvel.a, once with no linker flag
    (every function of each member taken) and once with --gc-sections (only the functions and
    tables reached), and the library bytes each pulls in (link map)."""
    work = os.path.join(os.path.dirname(os.path.abspath(archive)), "perf", "static-links")
    os.makedirs(work, exist_ok=True)
    out = ["| Program | Calls | Archive members linked | Library bytes (`.text + .rodata`) |"
           " With `--gc-sections` |",
           "|---|---|---|---:|---:|"]
    for i, (label, calls, body) in enumerate(STATIC_PROGRAMS):
        src = os.path.join(work, f"prog{i}.c")
        exe = os.path.join(work, f"prog{i}")
        with open(src, "w") as f:
            f.write('#include "quorvel.h"\nint main(int argc, char **argv)\n{\n'
                    "    (void)argv;\n    const int32_t x = argc << 16;\n"
                    f"    {body}\n}}\n")
        cmd = ["arm-linux-gnueabi-gcc", "-std=c99", "-O2", src, archive, "-o", exe,
               f"-Wl,-Map={exe}.map"]
        for d in includes.split(":"):
            if d:
                cmd[1:1] = ["-I", d]
        subprocess.run(cmd, check=True)
        size, members = archive_bytes(exe + ".map", archive)
        gc_cmd = [a.replace(f"{exe}.map", f"{exe}-gc.map") for a in cmd]
        gc_cmd[gc_cmd.index("-o") + 1] = exe + "-gc"
        subprocess.run(gc_cmd + ["-Wl,--gc-sections"], check=True)
        gc_size, _ = archive_bytes(exe + "-gc.map", archive)
        if label.startswith("a set of 13"):
            held = "within" if min(size, gc_size) <= STATIC_SET_GOAL else "over"
            label += f" (goal {STATIC_SET_GOAL}: {held})"
        out.append(f"| {label} | `{calls}` | {', '.join(members)} | {size} | {gc_size} |")
    return out


def svg_chart(rows, path):
    """Horizontal bars on a log scale: quorvel (shared, PLT included) beside its counterpart."""
    data = [r for r in rows if r.get("cp_count") is not None]
    lo, hi = 1.0, max(max(r["shared"], r["cp_count"]) for r in data) * 1.5
    left, width, bar, gap, top = 190, 560, 9, 8, 44
    height = top + len(data) * (2 * bar + gap) + 40

    def x(v):
        return left + width * math.log10(max(v, lo) / lo) / math.log10(hi / lo)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + width + 80}" height="{height}" '
           'font-family="sans-serif" font-size="11">',
           '<title>ARM instructions per call: quorvel and the soft-float counterpart</title>',
           f'<text x="{left}" y="16" font-size="13">ARM instructions per call (log scale), '
           'armel soft-float, qemu-arm count</text>',
           f'<rect x="{left}" y="24" width="10" height="10" fill="#2b6cb0"/>'
           f'<text x="{left + 14}" y="33">quorvel (shared object, PLT included)</text>',
           f'<rect x="{left + 250}" y="24" width="10" height="10" fill="#c05621"/>'
           f'<text x="{left + 264}" y="33">soft-float counterpart</text>']
    decade = 1
    while decade <= hi:
        gx = x(decade)
        out.append(f'<line x1="{gx:.1f}" y1="{top - 4}" x2="{gx:.1f}" y2="{height - 30}" '
                   'stroke="#ddd"/>')
        out.append(f'<text x="{gx:.1f}" y="{height - 16}" text-anchor="middle">{decade}</text>')
        decade *= 10
    y = top
    for r in data:
        label = r["name"].replace("&", "&amp;")
        cp = r["counterpart"].replace("&", "&amp;")
        out.append(f'<text x="{left - 6}" y="{y + bar + 3}" text-anchor="end">{label} / {cp}</text>')
        for v, colour in ((r["shared"], "#2b6cb0"), (r["cp_count"], "#c05621")):
            out.append(f'<rect x="{left}" y="{y}" width="{x(v) - left:.1f}" height="{bar}" '
                       f'fill="{colour}"/>')
            out.append(f'<text x="{x(v) + 3:.1f}" y="{y + bar - 1}">{v:.0f}</text>')
            y += bar
        y += gap
    out.append("</svg>")
    open(path, "w").write("\n".join(out) + "\n")


def main():
    opts = parse_args(sys.argv[1:])
    runs = {name: read_run(*files) for name, files in opts["run"].items()}
    base_counts, rows, refs, elems = runs["shared"]
    names = [n for n in ("shared", "static", "o2", "thumb") if n in runs]
    table = []
    for r in rows:
        e = dict(r)
        for n in names:
            e[n] = runs[n][0][r["fn"]]
        e["cp_count"] = base_counts[r["cp"]] if r["cp"] >= 0 else None
        table.append(e)

    out = [HEADING, "",
           "Guest instructions executed per call on 32-bit ARM soft-float (armv5te, Debian armel),",
           "counted under `qemu-arm` by the TCG plugin `perf/insn_count.c` and averaged over a fixed",
           "set of 64 arguments per function at 16 fraction bits, drawn from the domain its row of",
           "`tools/common/catalogue.def` names (`perf/arm_count_driver.c` generates every call from the",
           "rows; the domain column says what the arguments are). A count runs from the call through",
           "the function and everything it calls to its return; the caller's argument set-up and",
           "branch are not counted. Columns: the shared object (the figure the goal applies to, its",
           "PLT entry included), the same code linked statically (no PLT), the shared object of the",
           "test command's `armel-relwithdebinfo` build (`-O2 -g` in the build type's flags, as",
           "distribution builds have; the goals apply to it as well), and that of its",
           "`armel-thumb-minsizerel` build (Thumb, `-Os`). The library's objects are compiled at one",
           "level, `-O3` (the QUORVEL_OPTIMIZATION setting), whatever the build type or the flags",
           "around it, and in a Thumb-1 build as ARM code: Thumb-1 has no 32x32->64 multiply, so",
           "there every wide product would call a helper; the ARM code interworks with Thumb callers.",
           "The counterpart is the soft-float code a user would call instead, on the same",
           "values as floats (libm of the armel C library, libgcc's soft-float helpers, snprintf).",
           f"The ARM library was built with `CMAKE_BUILD_TYPE={opts['build_type']}`.", "",
           "Regenerate (after `bash scripts/test.sh`, which builds the three armel configurations):",
           "",
           "    bash perf/arm-count.sh build-test/armel --o2 build-test/armel-relwithdebinfo \\",
           "      --thumb build-test/armel-thumb-minsizerel \\",
           "      --write docs/performance.md --svg docs/arm-counts.svg", "",
           "![ARM instructions per call, quorvel beside soft float](arm-counts.svg)", ""]
    head = "| Function | Arguments | Goal | " + " | ".join(COLUMNS[n] for n in names) + \
        " | Soft-float counterpart | Instructions per call |"
    out += [head, "|---|---|---:|" + "---:|" * len(names) + "---|---:|"]
    missed, slow = [], []
    for e in table:
        goal = f"<= {e['goal']}" if e["goal"] > 0 else ""
        over = [n for n in ("shared", "o2") if n in names and e["goal"] > 0 and e[n] > e["goal"]]
        for n in over:
            missed.append(f"`{e['name'].split()[0]}` ({COLUMNS[n]}: {e[n]:.1f} > {e['goal']})")
        if over:
            goal += " (missed)"
        if "thumb" in names and e["thumb"] > e["shared"] + THUMB_SLACK:
            slow.append(f"`{e['name'].split()[0]}` ({e['thumb']:.1f} against {e['shared']:.1f})")
        cp = f"`{e['counterpart']}`" if e["cp"] >= 0 else ""
        cpn = f"{e['cp_count']:.1f}" if e["cp_count"] is not None else ""
        cells = " | ".join(f"{e[n]:.1f}" for n in names)
        out.append(f"| `{e['name']}` | {DOMAINS.get(e['domain'], e['domain'])} | {goal} | {cells} "
                   f"| {cp} | {cpn} |")
    for ref in refs:
        cells = " | ".join(f"{runs[n][0][ref['fn']]:.1f}" for n in names)
        out.append(f"| {ref['name']} | as `qv_divx` | | {cells} | | |")
    for el in elems:  # per element; the inline multiply needs no library, so no PLT either
        per = {n: runs[n][0][el["fn"]] / el["n"] for n in names}
        goal = f"<= {el['goal']}" if el["goal"] > 0 else ""
        over = [n for n in ("shared", "o2") if n in names and el["goal"] > 0 and per[n] > el["goal"]]
        for n in over:
            missed.append(f"{el['name']} ({COLUMNS[n]}: {per[n]:.2f} > {el['goal']})")
        if over:
            goal += " (missed)"
        cells = " | ".join(f"{per[n]:.2f}" for n in names)
        out.append(f"| {el['name']} | a, b in ±2^7 | {goal} | {cells} | | |")
    out += ["", "Over their goal: " + (", ".join(missed) if missed else "none") + "."]
    if "thumb" in names:
        out += [f"Thumb more than {THUMB_SLACK} above ARM: " + (", ".join(slow) if slow else "none") + "."]
    out += [""]

    size_lines, per = size_table({n: read_sizes(*f) for n, f in opts["sizes"].items()},
                                 opts["sources"])
    sh = per["shared"][1]
    out += ["Code and tables (`.text + .rodata`) of each shared object, by the source section that",
            "defines them (`nm -S` on the shared object; helpers of libgcc linked in apart):", ""]
    out += size_lines
    out += ["", f"The shared ARM object holds {sh} bytes ({sh / 1024:.1f} KiB). The first library "
            "kept to 12 KiB for",
            "the functions of its first release; the families added since (angles, decimal "
            "parsing, fixed",
            "notation, saturating arithmetic) come on top, so the aim is now stated per family: "
            "each family",
            "costs what its row above shows, and a user linking statically pays only for the "
            "families called.", ""]
    if opts["archive"]:
        out += ["The static archive has one member per family (compiled with `-ffunction-sections",
                "-fdata-sections`), so a static program links only the families it calls and the",
                "kernels they use, with no extra linker flag; with `-Wl,--gc-sections` the linker",
                "also drops the functions and tables of those members that nothing reaches. Four",
                "such programs for armel (a C `main`, `-O2`), linked both ways, and the bytes of the",
                "library each pulls in, from the link map's memory map (its list of discarded input",
                "sections is not counted):", ""]
        out += static_link_table(opts["archive"], opts["includes"])
        out += [""]
    section = "\n".join(out)
    print(section, end="")

    if opts["svg"]:
        svg_chart(table, opts["svg"])
    if opts["write"]:
        doc = opts["write"]
        try:
            old = open(doc).read()
        except FileNotFoundError:
            old = "# Performance\n\n"
        m = re.search(r"^" + re.escape(HEADING) + r"\n.*?(?=^## |\Z)", old, flags=re.S | re.M)
        if m:
            new = old[:m.start()] + section + ("\n" if old[m.end():] else "") + old[m.end():]
        else:
            first = re.search(r"^## ", old, flags=re.M)
            at = first.start() if first else len(old)
            new = old[:at].rstrip("\n") + "\n\n" + section + ("\n" + old[at:] if first else "")
        open(doc, "w").write(new)
    if opts["check"] and (missed or slow):
        if missed:
            print("arm_count_table.py: over the goal: " + ", ".join(missed), file=sys.stderr)
        if slow:
            print("arm_count_table.py: Thumb above ARM: " + ", ".join(slow), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
