#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Counts the ARM instructions each exported function executes per call, beside the soft-float
# libm counterparts, and prints the table (see docs/performance.md).
#
#   bash perf/arm-count.sh BUILD_DIR [--write docs/performance.md]
#
# The driver is linked with -z now, so that no lazy symbol resolution lands in a count.
#
# BUILD_DIR is an armel build (cmake/toolchain-armel.cmake) holding libquorvel.so. Needs
# qemu-arm, the armel cross compiler, and qemu-plugin.h, which Debian ships only in the qemu
# source package: perf/plugin-header.sh fetches it once into BUILD_DIR/perf/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "$1" && pwd); shift
work=$build/perf
mkdir -p "$work"

include=$(bash "$here/plugin-header.sh" "$work/qemu-plugin")
cc -std=c11 -O2 -Wall -Wextra -Werror -shared -fPIC -I "$include" \
  "$here/insn_count.c" -o "$work/libinsn_count.so"
arm-linux-gnueabi-gcc -std=c11 -O2 -Wall -Wextra -Werror -I "$root/src" -I "$build/include" \
  "$here/arm_count_driver.c" -o "$work/arm_count_driver" \
  -L "$build" -Wl,-rpath,"$build" -Wl,-z,now -lquorvel -lm
qemu-arm -L /usr/arm-linux-gnueabi -plugin "$work/libinsn_count.so,out=$work/marks.txt" \
  "$work/arm_count_driver" >"$work/driver.txt"
arm-linux-gnueabi-size -A "$build/libquorvel.so" >"$work/sizes.txt"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
python3 "$here/arm_count_table.py" "$work/driver.txt" "$work/marks.txt" "$work/sizes.txt" \
  --build-type "$build_type" "$@"
