#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Machine-code checks of the built shared object.

1. The exported dynamic symbols are exactly the QV_API declarations of the public header
   (functions as FUNC, data words and tables as OBJECT); SONAME libquorvel.so.0; NEEDED only
   libc.so.6.
2. Per exported function, from its disassembly and everything it reaches through direct calls
   and tail branches (statically linked helpers included, calls through the PLT to functions of
   the library itself followed too):
   - division, i.e. a call of a compiler division helper (__aeabi_ldivmod, __aeabi_uidiv,
     __udivdi3, __udivmoddi4, ...) or an x86 div/idiv or MIPS div/divu/mod/modu instruction,
     only in qv_divx, qv_divx_sat and qv_divx_ovf (which compute qv_divx) and qv_xtoa;
   - floating point, i.e. a call of a soft-float helper (__aeabi_fmul, __aeabi_i2f, __adddf3,
     ...) or an x86 SSE/x87 or MIPS FPU (coprocessor 1) instruction, only in qv_ftox, qv_dtox,
     qv_xtof and qv_xtod.
   An indirect call, whose target the disassembly cannot tell, fails the check; the linker's
   interworking stubs of ARM Thumb builds (the ARM entry of an exported function, a veneer to
   an ARM helper) are followed to the code they lead to. MIPS PIC code
   calls through the GOT (lw t9,N(gp); jalr t9): every GOT entry a function loads into t9 is
   taken as one of its call targets, named from the GOT listing of readelf -A (a local entry
   plus the addiu that follows gives the address); a jump through any other register fails.

Usage: check_machine_code.py --lib LIB --header quorvel.h --objdump OBJDUMP --readelf READELF
"""
import argparse
import re
import subprocess
import sys

DIVISION_ALLOWED = {"qv_divx", "qv_divx_sat", "qv_divx_ovf", "qv_xtoa"}
FLOAT_ALLOWED = {"qv_ftox", "qv_dtox", "qv_xtof", "qv_xtod"}

# Soft-float helpers: the ARM EABI names and the generic libgcc ones.
FLOAT_HELPER = re.compile(
    r"^__aeabi_(f|d|i2f|i2d|ui2f|ui2d|l2f|l2d|ul2f|ul2d|cf|cd)\w*$"
    r"|^__(add|sub|mul|div|neg|cmp|eq|ne|lt|le|gt|ge|unord|pow[i]?)(sf|df|tf|xf)[23]?$"
    r"|^__(fix|fixuns|float|floatun|extend|trunc)\w*(sf|df|tf|xf)\w*$")
# Integer division and remainder helpers (checked after the float pattern).
DIVISION_HELPER = re.compile(
    r"^__aeabi_(u?idiv(mod)?|u?ldivmod|[il]div0)$|^__u?(div|mod)(si|di|ti)3$"
    r"|^__u?divmod(si|di|ti)4$|^__gnu_u?ldivmod_helper$")
# x86 instructions that divide, and scalar/x87 float instructions.
X86_DIVISION = re.compile(r"^i?div[bwlq]?$")
# MIPS: integer division (MIPS32 div/divu, MIPS32r6 div/mod/divu/modu) and coprocessor-1 float
# instructions (fmt-suffixed arithmetic, moves to and from the FPU, FPU loads and stores,
# FPU condition branches).
MIPS_DIVISION = re.compile(r"^(div|divu|mod|modu|ddiv|ddivu)$")
MIPS_FLOAT = re.compile(r"^([a-z0-9]+\.(s|d|ps|w|l)(\.[a-z]+)?|c\.\w+|mt[h]?c1|mf[h]?c1|ctc1|cfc1"
                        r"|[ls][wdu]x?c1|bc1(t|f|eqz|nez)l?)$")
MIPS_BRANCH = re.compile(r"^(b|bal|j|jal|beqz|bnez|beq|bne|bgez|bgtz|blez|bltz|bgezal|bltzal)"
                         r"(l)?$")
X86_FLOAT = re.compile(r"^(cvt\w+|(add|sub|mul|div|sqrt|min|max|u?comi)s[sd]|movs[sd]"
                       r"|f(ld|st|add|sub|mul|div|ild|ist|istp|stp|comi|ucomi|chs|abs)\w*)$")
ARM_BRANCH = re.compile(r"^b(l|lx|x)?(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?"
                        r"(\.[nw])?$")
X86_BRANCH = re.compile(r"^(call|jmp|j[a-z]{1,3})[lqw]?$")
TARGET = re.compile(r"<([^>+]+)(\+0x[0-9a-f]+)?>")


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def header_api(path):
    """{name: 'FUNC' | 'OBJECT'} from the QV_API declarations of the header."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    api = {}
    for line in text.splitlines():
        if line.lstrip().startswith("#"):
            continue
        m = re.search(r"\bQV_API\b[^;(\[]*?\b(qv_\w+)\s*([(\[;])", line)
        if m:
            api[m.group(1)] = "FUNC" if m.group(2) == "(" else "OBJECT"
    return api


def dynamic_symbols(readelf, lib):
    """Defined global dynamic symbols {name: type} and the undefined ones."""
    defined, undefined = {}, set()
    for line in run(readelf, "--dyn-syms", "-W", lib).splitlines():
        f = line.split()
        if len(f) < 8 or not f[0].rstrip(":").isdigit():
            continue
        typ, bind, ndx, name = f[3], f[4], f[6], f[7].split("@")[0]
        if not name:
            continue
        if ndx == "UND":
            undefined.add(name)
        elif bind in ("GLOBAL", "WEAK") and typ in ("FUNC", "OBJECT", "IFUNC"):
            defined[name] = typ
    return defined, undefined


def dynamic_section(readelf, lib):
    soname, needed = None, []
    for line in run(readelf, "-d", "-W", lib).splitlines():
        m = re.search(r"\((SONAME|NEEDED)\).*\[(.+)\]", line)
        if m and m.group(1) == "SONAME":
            soname = m.group(2)
        elif m:
            needed.append(m.group(2))
    return soname, needed


def mips_got(readelf, lib):
    """{gp offset: symbol name or ('local', initial address)} from the MIPS GOT listing."""
    got, part = {}, None
    for line in run(readelf, "-A", "-W", lib).splitlines():
        if line.strip().startswith(("Local entries", "Global entries", "Reserved entries")):
            part = line.split()[0]
            continue
        f = line.split()
        if len(f) < 3 or not re.fullmatch(r"-?\d+\(gp\)", f[1]):
            continue
        off = int(f[1].split("(")[0])
        if part == "Global" and len(f) >= 7:
            got[off] = f[6].split("@")[0]
        elif part == "Local":
            got[off] = ("local", int(f[2], 16))
    return got


def disassembly(objdump, readelf, lib):
    """{function: {'calls': set, 'div': [why], 'float': [why], 'indirect': [insn]}}."""
    funcs, cur, family = {}, None, None
    got, starts, local_loads = {}, {}, []
    for line in run(objdump, "-d", "--no-show-raw-insn", lib).splitlines():
        if family is None:
            m = re.search(r"file format (\S+)", line)
            if m:
                fmt = m.group(1)
                family = "arm" if "arm" in fmt else "mips" if "mips" in fmt else "x86"
                if family == "mips":
                    got = mips_got(readelf, lib)
        m = re.match(r"^([0-9a-f]+) <(.+)>:$", line)
        if m:
            cur = funcs.setdefault(m.group(2), {"calls": set(), "div": [], "float": [],
                                                "indirect": []})
            cur["name"] = m.group(2)
            starts[int(m.group(1), 16)] = m.group(2)
            pending = None  # MIPS: a local GOT page loaded into t9, awaiting its addiu
            continue
        m = re.match(r"^\s+[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
        if not m or cur is None:
            continue
        op, args = m.group(1), m.group(2)
        if op.startswith("."):  # .word and friends: literal pools
            continue
        if family == "mips":
            g = re.fullmatch(r"t9,(-?\d+)\(gp\)", args)
            if op == "lw" and g:
                entry = got.get(int(g.group(1)))
                pending = None
                if isinstance(entry, str):
                    cur["calls"].add(entry)
                elif entry is not None:
                    pending = entry[1]
                else:
                    cur["indirect"].append(f"{op} {args} (no such GOT entry)")
                continue
            a = re.fullmatch(r"t9,t9,(-?\d+)", args)
            if op == "addiu" and a and pending is not None:
                local_loads.append((cur, pending + int(a.group(1)), f"{op} {args}"))
                pending = None
                continue
            if op in ("jalr", "jr", "jalr.hb", "jr.hb"):
                reg = args.split(",")[-1].strip()
                if reg not in ("t9", "ra"):
                    cur["indirect"].append(f"{op} {args}")
                continue
            if MIPS_BRANCH.match(op):
                t = TARGET.search(args)
                if t and t.group(1) != cur["name"]:
                    cur["calls"].add(t.group(1))
            if MIPS_DIVISION.match(op):
                cur["div"].append(f"{op} instruction")
            if MIPS_FLOAT.match(op):
                cur["float"].append(f"{op} instruction")
            continue
        arm = family == "arm"
        is_branch = ARM_BRANCH.match(op) if arm else X86_BRANCH.match(op)
        if is_branch:
            t = TARGET.search(args)
            if t:
                target = t.group(1)
                if target.endswith("@plt"):
                    target = target[: -len("@plt")]
                if target != cur["name"]:
                    cur["calls"].add(target)
            elif arm and (op.startswith("blx") or (op.startswith("bx") and args != "lr")):
                cur["indirect"].append(f"{op} {args}")
            elif not arm and op.startswith("call"):
                cur["indirect"].append(f"{op} {args}")
        if not arm:
            if X86_DIVISION.match(op):
                cur["div"].append(f"{op} instruction")
            if X86_FLOAT.match(op):
                cur["float"].append(f"{op} instruction")
    # Local GOT entries name an address: a function start, or data (a table's page).
    for info, addr, insn in local_loads:
        if addr in starts:
            info["calls"].add(starts[addr])
    return funcs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lib", required=True)
    ap.add_argument("--header", required=True)
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--readelf", required=True)
    a = ap.parse_args()
    errors = []

    api = header_api(a.header)
    if len(api) < 10:
        errors.append(f"only {len(api)} QV_API declarations found in {a.header}")
    defined, undefined = dynamic_symbols(a.readelf, a.lib)
    for name in sorted(set(api) - set(defined)):
        errors.append(f"declared in the header but not exported: {name}")
    for name in sorted(set(defined) - set(api)):
        errors.append(f"exported but not declared with QV_API: {name}")
    for name in sorted(set(api) & set(defined)):
        want, got = api[name], ("FUNC" if defined[name] == "IFUNC" else defined[name])
        if want != got:
            errors.append(f"{name}: exported as {got}, declared as {want}")

    soname, needed = dynamic_section(a.readelf, a.lib)
    if soname != "libquorvel.so.0":
        errors.append(f"SONAME is {soname!r}, not libquorvel.so.0")
    if needed != ["libc.so.6"]:
        errors.append(f"NEEDED is {needed}, not only libc.so.6")

    funcs = disassembly(a.objdump, a.readelf, a.lib)
    for name in sorted(undefined):
        if FLOAT_HELPER.match(name) or DIVISION_HELPER.match(name):
            errors.append(f"helper {name} imported dynamically instead of linked in")

    report = []
    for name in sorted(n for n, t in api.items() if t == "FUNC"):
        if name not in funcs:
            errors.append(f"{name}: no code in the disassembly")
            continue
        seen, todo, path = set(), [name], {name: name}
        div, flt = [], []
        while todo:
            f = todo.pop()
            if f in seen:
                continue
            seen.add(f)
            via = path[f]
            if FLOAT_HELPER.match(f):
                flt.append(f"calls {via}")
                continue  # a helper's own internals are not the function's choice
            if DIVISION_HELPER.match(f):
                div.append(f"calls {via}")
                continue
            info = funcs.get(f)
            if info is None:
                continue  # external (libc through the PLT)
            div += [f"{w} in {f}" for w in info["div"]]
            flt += [f"{w} in {f}" for w in info["float"]]
            # Thumb code: the exported symbol is the linker's ARM entry stub, which jumps (bx ip)
            # to the Thumb body __real_<name>; a call from Thumb to an ARM helper goes through
            # the veneer __<helper>_from_thumb (bx pc). Both lead to the code they name.
            veneer = re.match(r"^__(\w+)_from_thumb$", f)
            if "__real_" + f in funcs or veneer:
                to = veneer.group(1) if veneer else "__real_" + f
                info = dict(info, indirect=[], calls=info["calls"] | {to})
            for i in info["indirect"]:
                errors.append(f"{name}: indirect call in {f} ({i}); its target is unknown")
            for c in info["calls"]:
                if c not in path:
                    path[c] = f"{via} -> {c}"
                todo.append(c)
        if div and name not in DIVISION_ALLOWED:
            errors.append(f"{name}: divides: {'; '.join(sorted(set(div)))}")
        if flt and name not in FLOAT_ALLOWED:
            errors.append(f"{name}: uses floating point: {'; '.join(sorted(set(flt)))}")
        notes = ([f"division ({', '.join(sorted(set(div)))})"] if div else []) + \
                ([f"float ({', '.join(sorted(set(flt)))})"] if flt else [])
        if notes:
            report.append(f"  {name}: {'; '.join(notes)}")

    print(f"{a.lib}: {len(defined)} exported symbols, SONAME {soname}, NEEDED {needed}")
    print(f"imports: {', '.join(sorted(undefined)) or 'none'}")
    print("helper use (allowed where listed):")
    print("\n".join(report) if report else "  none")
    if errors:
        print("FAILED:")
        for e in errors:
            print(f"  {e}")
        return 1
    print("machine code: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
