#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ARM instructions per call of qv_tanx on each of its two paths at frac 16 (perf/tan_paths.c),
# counted by the insn_count plugin as perf/arm-count.sh counts, PLT included; prints each path's
# mean, its spread and the counts that occur, and the ratio of the means:
#
#   bash perf/tan-paths.sh BUILD_DIR      # an armel build holding libquorvel.so
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$build/perf
mkdir -p "$work"
include=$(bash "$root/perf/plugin-header.sh" "$work/qemu-plugin")
cc -std=c11 -O2 -Wall -Wextra -Werror -shared -fPIC -I "$include" \
  "$root/perf/insn_count.c" -o "$work/libinsn_count.so"
arm-linux-gnueabi-gcc -std=c11 -O2 -Wall -Wextra -Werror -I "$root/src" -I "$build/include" \
  "$root/perf/tan_paths.c" -o "$work/tan_paths" -L "$build" -Wl,-rpath,"$build" -lquorvel \
  -Wl,-z,now -lm
qemu-arm -L /usr/arm-linux-gnueabi -plugin "$work/libinsn_count.so,out=$work/tan_paths.marks" \
  "$work/tan_paths"
/usr/bin/python3 - "$work/tan_paths.marks" <<'PY'
import collections, sys
marks = [int(line.split()[1]) for line in open(sys.argv[1])]
calls = [marks[i + 1] - marks[i] for i in range(0, len(marks), 2)]
m = 2048
own = min(calls[2 * m:])  # an empty marker pair
means = []
for p, name in ((0, "tangent path"), (1, "cotangent path")):
    c = [x - own for x in calls[p * m:(p + 1) * m]]
    means.append(sum(c) / m)
    counts = ", ".join(f"{k}: {n}" for k, n in sorted(collections.Counter(c).items()))
    print(f"{name}: mean {means[-1]:.2f} over {m} calls ({counts})")
print(f"ratio {means[1] / means[0]:.3f}")
PY
