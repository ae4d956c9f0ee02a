#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The subproject test: configures and builds tests/subproject, a parent project that pulls
# quorvel in with add_subdirectory, with no build type and without GoogleTest (its configure
# fails if quorvel changed the parent's cache, flags or build type, or added tests, tools or
# examples); then checks the compile lines, runs the parent's programs and installs the parent with
# QUORVEL_INSTALL off (nothing of quorvel) and on (all of it). Last, quorvel on
# its own must configure without GoogleTest too.
#   run.sh SOURCE_DIR C_COMPILER CXX_COMPILER
set -euo pipefail
srcdir=$1 cc=$2 cxx=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$srcdir/tests/subproject" -B "$work/parent" -DQUORVEL_SOURCE_DIR="$srcdir" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/parent" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

# One compile line per source; "file" follows "command" in each entry.
line() { grep -B2 "\"file\": \".*$1\"" "$work/parent/compile_commands.json" | grep '"command"'; }
fail=0
for f in consumer.c consumer.cpp; do
  if line "$f" | grep -Eq -- ' -W[a-z]| -O[0-9s]'; then
    echo "warning or optimisation flags reach the parent's $f:"; line "$f"; fail=1
  fi
done
line consumer.cpp | grep -Eq -- '-std=(c|gnu)\+\+20' || { echo "quorvel::cxx gave no C++20"; fail=1; }
# quorvel's own objects: its warnings (no -Werror outside its own project) and its one
# optimisation level, the last -O flag of the line whatever the parent sets.
lib=$(line src/arith.cpp)
for want in -Wall -Wextra -O3; do
  grep -q -- " $want" <<<"$lib" || { echo "src/arith.cpp lacks $want: $lib"; fail=1; }
done
[ "$(grep -oE -- ' -O[0-9sgz]*' <<<"$lib" | tail -n 1)" = " -O3" ] ||
  { echo "src/arith.cpp: -O3 is not the last optimisation flag: $lib"; fail=1; }
grep -q -- ' -Werror' <<<"$lib" && { echo "src/arith.cpp gets -Werror in a parent"; fail=1; }
[ "$fail" = 0 ] || exit 1

# The C program links libquorvel.a with the C driver and needs libc alone.
needed=$(readelf -d "$work/parent/parent_c" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || { echo "parent_c needs: $needed(libc.so.6 alone expected)"; exit 1; }
"$work/parent/parent_c"
LD_LIBRARY_PATH=$work/parent/quorvel "$work/parent/parent_cpp"

# QUORVEL_INSTALL: off as a subproject, so the parent's install holds nothing of quorvel; on
# when asked, the parent's install holds quorvel's headers, libraries and package files.
cmake --install "$work/parent" --prefix "$work/inst-off" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
if [ -n "$(find "$work/inst-off" -type f 2>/dev/null)" ]; then
  echo "a parent's install installed quorvel files:"; find "$work/inst-off" -type f; exit 1
fi
cmake "$work/parent" -DQUORVEL_INSTALL=ON >"$work/configure-on.log" 2>&1 ||
  { cat "$work/configure-on.log"; exit 1; }
cmake --build "$work/parent" >"$work/build-on.log" 2>&1 || { cat "$work/build-on.log"; exit 1; }
cmake --install "$work/parent" --prefix "$work/inst-on" >"$work/install-on.log" 2>&1 ||
  { cat "$work/install-on.log"; exit 1; }
for f in include/quorvel.h include/quorvel.hpp libquorvel.so.0 libquorvel.a quorvelConfig.cmake \
    quorvel.pc; do
  find "$work/inst-on" -path "*$f" | grep -q . ||
    { echo "QUORVEL_INSTALL=ON: missing from the parent's install: $f"; exit 1; }
done

# On its own without GoogleTest (no package, no sources): the default configure (the README's
# first command on a fresh machine) and -DQUORVEL_BUILD_TESTS=OFF both succeed.
for opt in -DQUORVEL_BUILD_TESTS=OFF ""; do
  rm -rf "$work/notests"
  # shellcheck disable=SC2086
  cmake -S "$srcdir" -B "$work/notests" $opt -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DQUORVEL_GTEST_SOURCE="$work/no-googletest" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/notests.log" 2>&1 ||
    { echo "configure $opt without GoogleTest:"; cat "$work/notests.log"; exit 1; }
done
echo "subproject: ok"
