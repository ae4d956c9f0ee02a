#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Counts the ARM instructions each catalogued function executes per call, beside its soft-float
# counterpart, and prints the table (see docs/performance.md):
#
#   bash perf/arm-count.sh BUILD_DIR [--o2 O2_BUILD_DIR] [--thumb THUMB_BUILD_DIR] [--check]
#                          [--write DOC [--svg SVG]]
#
# BUILD_DIR is an armel build (cmake/toolchain-armel.cmake) holding libquorvel.so and
# libquorvel.a; the driver runs once linked to the shared object (a call goes through
# the PLT) and once linked statically (no PLT). THUMB_BUILD_DIR, the test command's
# armel-thumb-minsizerel build, adds a column for its shared object, and O2_BUILD_DIR, the
# armel-relwithdebinfo build (-O2 in the build type's flags), one for its own. --check fails when
# a count of the shared object or of the -O2 build exceeds the goal of its catalogue row, or a
# Thumb count exceeds the ARM one by more than 3. The drivers are linked with -z now, so that no
# lazy symbol resolution lands in a count.
#
# Needs qemu-arm, the armel cross compiler, and qemu-plugin.h, which Debian ships only in the
# qemu source package: perf/plugin-header.sh fetches it once into BUILD_DIR/perf/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "$1" && pwd); shift
thumb=""
o2=""
table_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --thumb) thumb=$(cd "$2" && pwd); shift 2 ;;
    --o2) o2=$(cd "$2" && pwd); shift 2 ;;
    *) table_args+=("$1"); shift ;;
  esac
done
work=$build/perf
mkdir -p "$work"

include=$(bash "$here/plugin-header.sh" "$work/qemu-plugin")
cc -std=c11 -O2 -Wall -Wextra -Werror -shared -fPIC -I "$include" \
  "$here/insn_count.c" -o "$work/libinsn_count.so"

# driver NAME LINK-ARGS...: builds the driver, runs it under the plugin, leaves NAME.txt (its
# stdout) and NAME.marks (the plugin's markers) in $work.
driver() {
  local name=$1; shift
  arm-linux-gnueabi-gcc -std=c11 -O2 -Wall -Wextra -Werror \
    -I "$root/src" -I "$build/include" -I "$root/tools/common" \
    "$here/arm_count_driver.c" -o "$work/$name" "$@" -Wl,-z,now -lm
  qemu-arm -L /usr/arm-linux-gnueabi -plugin "$work/libinsn_count.so,out=$work/$name.marks" \
    "$work/$name" >"$work/$name.txt"
}
driver driver_shared -L "$build" -Wl,-rpath,"$build" -lquorvel
driver driver_static "$build/libquorvel.a"
arm-linux-gnueabi-size -A "$build/libquorvel.so" >"$work/sizes.txt"
arm-linux-gnueabi-nm -S -C "$build/libquorvel.so" >"$work/symbols.txt"
runs=(--run "shared=$work/driver_shared.txt,$work/driver_shared.marks"
      --run "static=$work/driver_static.txt,$work/driver_static.marks"
      --sizes "shared=$work/sizes.txt,$work/symbols.txt")
if [ -n "$o2" ]; then
  driver driver_o2 -L "$o2" -Wl,-rpath,"$o2" -lquorvel
  runs+=(--run "o2=$work/driver_o2.txt,$work/driver_o2.marks")
fi
if [ -n "$thumb" ]; then
  driver driver_thumb -L "$thumb" -Wl,-rpath,"$thumb" -lquorvel
  arm-linux-gnueabi-size -A "$thumb/libquorvel.so" >"$work/sizes_thumb.txt"
  arm-linux-gnueabi-nm -S -C "$thumb/libquorvel.so" >"$work/symbols_thumb.txt"
  runs+=(--run "thumb=$work/driver_thumb.txt,$work/driver_thumb.marks"
         --sizes "thumb=$work/sizes_thumb.txt,$work/symbols_thumb.txt")
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
python3 "$here/arm_count_table.py" "${runs[@]}" --sources "$root/src" \
  --archive "$build/libquorvel.a" --includes "$root/src:$build/include" \
  --build-type "${build_type:-none}" "${table_args[@]}"
