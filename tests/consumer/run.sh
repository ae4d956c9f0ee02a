#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built library into a scratch prefix, then builds and runs a C and a C++ consumer
# against it twice: through the CMake package (find_package(quorvel)) and through pkg-config.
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
# The emulator arrives as a CMake list ("qemu-arm;-L;/usr/arm-linux-gnueabi").
IFS=';' read -r -a emu <<<"$emulator"
run() { if [ -n "$emulator" ]; then "${emu[@]}" "$@"; else "$@"; fi; }

# 1. CMake package
args=(-S "$src" -B "$work/cm" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc")
[ -n "$cxx" ] && args+=(-DCMAKE_CXX_COMPILER="$cxx")
[ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
cmake "${args[@]}" >/dev/null
cmake --build "$work/cm" >/dev/null
LD_LIBRARY_PATH=$libdir run "$work/cm/consumer"
LD_LIBRARY_PATH=$libdir run "$work/cm/consumer_cpp"

# 2. pkg-config
pc=$(dirname "$(find "$prefix" -name quorvel.pc | head -n 1)")
flags=$(PKG_CONFIG_PATH=$pc PKG_CONFIG_LIBDIR=$pc pkg-config --cflags --libs quorvel)
# shellcheck disable=SC2086
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror "$src/consumer.c" -o "$work/pc-consumer" $flags
LD_LIBRARY_PATH=$libdir run "$work/pc-consumer"
if [ -n "$cxx" ]; then
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 -fno-exceptions -fno-rtti -pedantic -Wall -Wextra -Wconversion \
    -Wsign-conversion -Werror "$src/consumer.cpp" -o "$work/pc-consumer-cpp" $flags
  LD_LIBRARY_PATH=$libdir run "$work/pc-consumer-cpp"
fi

# The installed tree holds the headers, the library with both links, and both package files.
for f in include/quorvel.h include/quorvel.hpp include/quorvel_io.hpp quorvel.pc \
    quorvelConfig.cmake libquorvel.so libquorvel.so.0 share/doc/quorvel/LICENSE; do
  find "$prefix" -path "*$f" | grep -q . || { echo "missing from install: $f"; exit 1; }
done
echo "install_consumer: ok"
