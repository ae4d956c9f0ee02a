#!/usr/bin/env bash
# The whole test suite: configure, build and test every configuration below, each in its own
# build directory under build-test/. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
out=$root/build-test

# configure_build_test NAME [cmake args...]
configure_build_test() {
  local name=$1; shift
  local dir=$out/$name
  echo "=== $name"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { cat "$dir.build.log"; return 1; }
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

mkdir -p "$out"
configure_build_test host-gcc -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
configure_build_test host-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "all configurations passed"
