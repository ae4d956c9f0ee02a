#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built library into a scratch prefix, then builds and runs a C and a C++ consumer
# against it twice: through the CMake package (find_package(quorvel)) and through pkg-config,
# the C consumer against the shared and against the static library.
# Arguments: build dir, consumer source dir, C compiler, toolchain file (may be empty),
# emulator command (may be empty), C++ compiler (may be empty: the C++ consumer is then built
# only through the CMake package, with the compiler CMake finds).
set -euo pipefail
build=$1 src=$2 cc=$3 toolchain=${4:-} emulator=${5:-} cxx=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libquorvel.so.0' | head -n 1)")
pc=$(dirname "$(find "$prefix" -name quorvel.pc | head -n 1)")
pkgconf() { PKG_CONFIG_PATH=$pc PKG_CONFIG_LIBDIR=$pc pkg-config "$@"; }
version=$(pkgconf --modversion quorvel)
# The emulator arrives as a CMake list ("qemu-arm;-L;/usr/arm-linux-gnueabi").
IFS=';' read -r -a emu <<<"$emulator"
run() { if [ -n "$emulator" ]; then "${emu[@]}" "$@"; else "$@"; fi; }
# The C consumer prints its verdict and the release of the header it was built with, which
# must be the installed package's version.
run_c() {
  local got
  got=$(LD_LIBRARY_PATH=$libdir run "$1")
  echo "$got"
  [ "$got" = "consumer: ok, release $version" ] || { echo "expected release $version"; exit 1; }
}
# A program linked against libquorvel.a needs libc alone: no libstdc++, no libgcc_s.
only_libc() {
  local needed
  needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  [ "$needed" = "libc.so.6 " ] || { echo "$1 needs: $needed(libc.so.6 alone expected)"; exit 1; }
}

# 1. CMake package
args=(-S "$src" -B "$work/cm" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc")
[ -n "$cxx" ] && args+=(-DCMAKE_CXX_COMPILER="$cxx")
[ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
cmake "${args[@]}" >/dev/null
cmake --build "$work/cm" >/dev/null
run_c "$work/cm/consumer"
only_libc "$work/cm/consumer_static"
run_c "$work/cm/consumer_static"
LD_LIBRARY_PATH=$libdir run "$work/cm/consumer_cpp"
# Of the exported targets only quorvel::cxx asks for C++20; the C library targets ask for no
# language standard at all.
targets=$(find "$prefix" -name quorvelTargets.cmake | head -n 1)
[ "$(grep -c 'cxx_std_20' "$targets")" = 1 ] &&
  grep -A3 'set_target_properties(quorvel::cxx ' "$targets" | grep -q cxx_std_20 ||
  { echo "C++20 requested by a target other than quorvel::cxx in $targets"; exit 1; }

# 2. pkg-config
cflags=(-std=c99 -pedantic -Wall -Wextra -Werror)
# shellcheck disable=SC2046
"$cc" "${cflags[@]}" "$src/consumer.c" -o "$work/pc-consumer" $(pkgconf --cflags --libs quorvel)
run_c "$work/pc-consumer"
# Wholly static, as for a target without a dynamic loader.
# shellcheck disable=SC2046
"$cc" "${cflags[@]}" -static "$src/consumer.c" -o "$work/pc-consumer-static" \
  $(pkgconf --cflags --libs quorvel-static)
readelf -d "$work/pc-consumer-static" | grep -q NEEDED &&
  { echo "pc-consumer-static is not wholly static"; exit 1; }
run_c "$work/pc-consumer-static"
if [ -n "$cxx" ]; then
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -fno-exceptions -fno-rtti -pedantic -Wall -Wextra -Wconversion \
    -Wsign-conversion -Werror "$src/consumer.cpp" -o "$work/pc-consumer-cpp" \
    $(pkgconf --cflags --libs quorvel)
  LD_LIBRARY_PATH=$libdir run "$work/pc-consumer-cpp"
fi

# The installed tree holds the headers, both libraries with the shared one's links, the package
# files and the license.
for f in include/quorvel.h include/quorvel_inline.h include/quorvel_version.h include/quorvel.hpp \
    include/quorvel_io.hpp include/quorvel/detail/common.h include/quorvel/detail/sin_tab.inc quorvel.pc quorvel-static.pc quorvelConfig.cmake libquorvel.so libquorvel.so.0 libquorvel.a \
    share/doc/quorvel/LICENSE; do
  find "$prefix" -path "*$f" | grep -q . || { echo "missing from install: $f"; exit 1; }
done
echo "install_consumer: ok"
