#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite: install the cross tools if any is missing, then configure, build and
# test every configuration below, each in its own build directory under build-test/, and print
# the ARM instruction counts, failing when a count exceeds the goal of its row in
# tools/common/catalogue.def. Two configurations build and test at a time (each with -j of the
# number of cores), and each prints its output whole when it ends; the run stops at the first
# failure.
#
# Configurations (one line each below): host gcc; host clang; host clang with address and
# undefined-behaviour sanitizers; i686 (32-bit x86, SSE2 float arithmetic, run natively); armel
# (32-bit ARM soft-float, run under qemu-arm); mips (32-bit MIPS big-endian, run under
# qemu-mips, GoogleTest built from source); armel MinSizeRel in Thumb mode; gcc at -O3 with
# -march=x86-64-v2; the other build types, Debug and MinSizeRel, on the host and armel; and armel
# RelWithDebInfo. Each runs the unit tests, the same-bits digest and the machine-code checks
# (armel Debug and RelWithDebInfo the last two only); the full ones also the install and subproject tests. The sanitizer build skips the machine-code checks (its
# instrumentation calls into the sanitizer runtime) and the install test (its consumers are
# built without that runtime); the build-type ones skip the install and subproject tests and
# the tools, which do not depend on the build type of the library.
# Host builds that find Debian's python3 with NumPy also run the Python package's tests (ctest
# python, example_lowpass); after the armel build the low-pass example's Python model is checked
# word for word against its C loop built for armel and run under qemu-arm.
# Strict builds: the library and a parent's translation units of the public headers with
# -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror (host gcc, host clang, armel).
# Cheap builds of one target each: the digest at -O0 and -O3 with gcc and clang
# and with x87 float arithmetic on i686; the thread stress test under ThreadSanitizer; the
# libFuzzer targets of fuzz/, FUZZ_SECONDS (default 20) each, run concurrently.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
out=$root/build-test

# ---- Tools --------------------------------------------------------------------------------------
# Debian packages, installed only when something is missing. gcc-multilib conflicts with the ARM
# cross compiler (a plain -y would silently remove one of them), hence --no-remove and the i686
# cross compiler instead of -m32.
ensure_tools() {
  local need=() arches=() a
  have() { command -v "$1" >/dev/null 2>&1; }
  have cmake || need+=(cmake)
  have g++ || need+=(g++)
  have clang++ || need+=(clang)
  have pkg-config || need+=(pkgconf)
  have xz || need+=(xz-utils)
  # qvcalc's plot tests check that every SVG it writes is well-formed XML.
  have xmllint || need+=(libxml2-utils)
  [ -e /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || need+=(libgtest-dev)
  if ! have clang++ || [ ! -e "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.asan-x86_64.a" ]
  then need+=(libclang-rt-dev); fi
  have arm-linux-gnueabi-g++ || need+=(g++-arm-linux-gnueabi)
  have qemu-arm || need+=(qemu-user)
  [ -e /usr/lib/arm-linux-gnueabi/cmake/GTest/GTestConfig.cmake ] ||
    { need+=(libgtest-dev:armel); arches+=(armel); }
  have i686-linux-gnu-g++ || need+=(g++-i686-linux-gnu)
  [ -e /usr/lib/i386-linux-gnu/cmake/GTest/GTestConfig.cmake ] ||
    { need+=(libgtest-dev:i386); arches+=(i386); }
  have mips-linux-gnu-g++ || need+=(g++-mips-linux-gnu)
  have qemu-mips || need+=(qemu-user)
  # Debian has no mips GoogleTest package: the mips build compiles these sources.
  [ -e /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  # The i686 programs run natively: the loader and C++ runtime of the i386 architecture.
  [ -e /usr/lib/i386-linux-gnu/libstdc++.so.6 ] || { need+=(libstdc++6:i386); arches+=(i386); }
  # The Python package's tests and example run on Debian's interpreter and modules.
  have /usr/bin/python3 || need+=(python3)
  /usr/bin/python3 -c 'import numpy' 2>/dev/null || need+=(python3-numpy)
  /usr/bin/python3 -c 'import pytest' 2>/dev/null || need+=(python3-pytest)
  /usr/bin/python3 -c 'import matplotlib' 2>/dev/null || need+=(python3-matplotlib)
  # The table generators (ctest generated_tables) need its mpmath.
  /usr/bin/python3 -c 'import mpmath' 2>/dev/null || need+=(python3-mpmath)
  [ ${#need[@]} -eq 0 ] && return 0
  mapfile -t need < <(printf '%s\n' "${need[@]}" | awk '!seen[$0]++') # qemu-user comes twice

  local add=() cmd
  for a in $(printf '%s\n' "${arches[@]}" | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$a" || add+=("$a")
  done
  if [ "$(id -u)" -ne 0 ]; then
    cmd="apt-get update && apt-get install --no-remove --no-install-recommends ${need[*]}"
    for a in "${add[@]}"; do cmd="dpkg --add-architecture $a && $cmd"; done
    echo "missing: ${need[*]}. Install them as root with this one line, then rerun:" >&2
    echo "  sudo sh -c '$cmd'" >&2
    exit 1
  fi
  echo "=== installing: ${need[*]}"
  for a in "${add[@]}"; do dpkg --add-architecture "$a"; done
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -qq --no-remove --no-install-recommends -y \
    "${need[@]}" >/dev/null
}

# configure_build_test NAME CTEST_ARGS [cmake args...]
configure_build_test() {
  local name=$1 ctest_args=$2; shift 2
  local dir=$out/$name
  echo "=== $name"
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { cat "$dir.build.log"; return 1; }
  # shellcheck disable=SC2086
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" $ctest_args
}

# build_target NAME TARGETS [cmake args...]: configure, build TARGETS (one word or several) and
# what they need only.
build_target() {
  local name=$1 target=$2; shift 2
  local dir=$out/$name
  echo "=== $name"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" --target $target >"$dir.build.log" 2>&1 ||
    { cat "$dir.build.log"; return 1; }
}

# build_target_test NAME TARGETS CTEST_REGEX [cmake args...]: build_target, then run the tests
# matching CTEST_REGEX.
build_target_test() {
  local name=$1 target=$2 regex=$3; shift 3
  build_target "$name" "$target" "$@" || return 1
  ctest --test-dir "$out/$name" --output-on-failure -j "$jobs" -R "$regex"
}

# digest_opt CC CXX LEVEL: the digest alone with the library and the digest at another
# optimisation level (QUORVEL_OPTIMIZATION emptied, so the build type's flags decide). LEVEL
# replaces the release flags, so NDEBUG is not defined either; the library's consistency checks
# do not depend on it: they stay on in every build.
digest_opt() {
  build_target_test "digest-$1${3}" qv_digest '^digest$' -DCMAKE_C_COMPILER="$1" \
    -DCMAKE_CXX_COMPILER="$2" -DCMAKE_C_FLAGS_RELEASE="$3" -DCMAKE_CXX_FLAGS_RELEASE="$3" \
    -DQUORVEL_OPTIMIZATION=
}

# strict_build NAME [cmake args...]: the library and a parent's translation units of every public
# header, built as a parent with -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror
# would build them (no tests: the flags concern the library's sources and headers).
strict_build() {
  local name=$1; shift
  local dir=$out/$name
  local flags="-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror"
  echo "=== $name"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF \
    -DQUORVEL_BUILD_TOOLS=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" --target quorvel quorvel_archive quorvel_strict_consumer \
    >"$dir.build.log" 2>&1 || { cat "$dir.build.log"; return 1; }
}

# The ARM counts need qemu's plugin header from the qemu source package; when it cannot be had,
# only the counts are skipped (every test above has passed by then). --check fails the run when
# a shared-object count exceeds its catalogue goal.
arm_counts() {
  local why
  echo "=== ARM instruction counts (armel build, qemu-arm with perf/insn_count plugin)"
  if why=$(bash "$root/perf/plugin-header.sh" "$out/armel/perf/qemu-plugin" 2>&1 >/dev/null); then
    bash "$root/perf/arm-count.sh" "$out/armel" --o2 "$out/armel-relwithdebinfo" \
      --thumb "$out/armel-thumb-minsizerel" --check
  else
    echo "$why" | tail -n 1
    echo "=== ARM instruction counts SKIPPED (no qemu-plugin.h); the tests passed"
  fi
}

# The low-pass example: its Python model (on the host-gcc build's package) against its C loop
# built for armel and run under qemu-arm, word for word.
lowpass_armel() {
  if ! command -v arm-linux-gnueabi-gcc >/dev/null 2>&1 || ! command -v qemu-arm >/dev/null 2>&1
  then
    echo "=== low-pass example on armel SKIPPED: no armel toolchain (arm-linux-gnueabi-gcc, qemu-arm)"
    return 0
  fi
  echo "=== low-pass example: Python model against the armel C loop under qemu-arm"
  QUORVEL_SHIM="$out/host-gcc/python/_quorvel_shim.so" PYTHONPATH="$root/python" \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/python/examples/lowpass.py" \
    --c-program "$out/armel/python/quorvel_lowpass" --emulator "qemu-arm -L /usr/arm-linux-gnueabi"
}

# ---- Running the configurations two at a time ----------------------------------------------------
# Each configuration is one job; two workers take the jobs in the order queued (the costliest
# first), each job building and testing with -j "$jobs", so that one job's serial steps
# (configure, the last links, the longest test) overlap the other's work and both cores stay busy.
# A job's output goes to build-test/NAME.out and is printed whole when the job ends. The first
# failure stops the run: its output is printed, no worker starts another job, and the script
# exits non-zero once the jobs still running have ended.
job_queue=()
# add_job NAME FUNCTION [args...]
add_job() { local name=$1; shift; job_queue+=("$name $(printf '%q ' "$@")"); }

run_queue() {
  local n=${#job_queue[@]} w pids=() rc=0
  echo 0 >"$out/.next"
  rm -f "$out/.failed"
  for w in 1 2; do
    worker "$n" &
    pids+=($!)
  done
  for w in "${pids[@]}"; do wait "$w" || rc=1; done
  [ ! -e "$out/.failed" ] && [ "$rc" -eq 0 ]
}

# The next job's index from the shared counter, or a failure when none is left.
next_job() {
  local i
  {
    flock 9
    i=$(<"$out/.next")
    [ "$i" -lt "$1" ] || return 1
    echo $((i + 1)) >"$out/.next"
  } 9>"$out/.next.lock"
  echo "$i"
}

worker() {
  local i name cmd log
  while [ ! -e "$out/.failed" ] && i=$(next_job "$1"); do
    name=${job_queue[i]%% *} cmd=${job_queue[i]#* }
    log=$out/$name.out
    if eval "$cmd" >"$log" 2>&1; then
      { flock 8; cat "$log"; } 8>"$out/.print.lock"
    else
      touch "$out/.failed"
      { flock 8; cat "$log"; echo "=== $name FAILED (output above; build-test/$name.out)"; } \
        8>"$out/.print.lock"
      return 1
    fi
  done
}

ensure_tools
mkdir -p "$out"
# Checks of the source tree alone (the license lines, the catalogue, the mutation tool, the
# generated tables) give the same result in every configuration: host gcc runs them.
once="license_check|catalogue|mutate_self_test|generated_tables"
# The compile-only checks run the configuration's compiler with its CMAKE_CXX_FLAGS (not the
# build type's flags or the sanitizers'), and the subproject test the compilers alone: the Debug,
# MinSizeRel and sanitizer builds would repeat host gcc's, host clang's and armel's very commands.
same="compile_fail[.].*|$once"
full="-E ^($once)$" cheap="-E ^(install_consumer|subproject|$once)$"
cheap_same="-E ^(install_consumer|subproject|$same)$" notools=-DQUORVEL_BUILD_TOOLS=OFF
gcc="-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++"
armel=-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armel.cmake"
# Queued by cost, the costliest first (CPU seconds on two cores: about 340 for the Thumb build
# down to a few for the digest and strict builds).
add_job armel-thumb-minsizerel configure_build_test armel-thumb-minsizerel "$full" "$armel" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_FLAGS=-mthumb -DCMAKE_CXX_FLAGS=-mthumb
add_job armel configure_build_test armel "$full" "$armel"
# Named explicitly: GoogleTest for mips comes from source, found only once the build has made it.
add_job mips configure_build_test mips "$full" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mips.cmake" \
  -DQUORVEL_BUILD_TESTS=ON
add_job host-clang-sanitize configure_build_test host-clang-sanitize \
  "-E ^(install_consumer|machine_code|subproject|$same)$" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_SANITIZE=address,undefined
add_job armel-minsizerel configure_build_test armel-minsizerel "$cheap_same" "$armel" $notools \
  -DCMAKE_BUILD_TYPE=MinSizeRel
# shellcheck disable=SC2086
add_job host-gcc-debug configure_build_test host-gcc-debug "$cheap_same" $gcc $notools \
  -DCMAKE_BUILD_TYPE=Debug
# shellcheck disable=SC2086
add_job host-gcc-o3-v2 configure_build_test host-gcc-o3-v2 "$cheap" $gcc $notools \
  "-DCMAKE_C_FLAGS=-O3 -march=x86-64-v2" "-DCMAKE_CXX_FLAGS=-O3 -march=x86-64-v2"
add_job host-clang configure_build_test host-clang "$full" -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++
add_job i686 configure_build_test i686 "$full" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake"
# shellcheck disable=SC2086
add_job host-gcc configure_build_test host-gcc "" $gcc
# shellcheck disable=SC2086
add_job host-gcc-minsizerel configure_build_test host-gcc-minsizerel "$cheap_same" $gcc $notools \
  -DCMAKE_BUILD_TYPE=MinSizeRel
# The fuzz targets are built here and run at the end, alone.
add_job fuzz build_target fuzz fuzzers -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVEL_FUZZ=ON -DQUORVEL_FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
# armel Debug: the library (at its own level still) through the digest and machine code; its unit
# tests at -O0 under the emulator would cost minutes and run on the host Debug build above.
add_job armel-debug build_target_test armel-debug qv_digest '^(digest|machine_code)$' "$armel" \
  -DCMAKE_BUILD_TYPE=Debug
# armel RelWithDebInfo (-O2 -g in the build type's flags, as distribution builds have): the
# digest and machine code, and the libraries for the -O2 column of the ARM counts.
add_job armel-relwithdebinfo build_target_test armel-relwithdebinfo "qv_digest quorvel_archive" \
  '^(digest|machine_code)$' "$armel" -DCMAKE_BUILD_TYPE=RelWithDebInfo
add_job digest-i686-x87 build_target_test digest-i686-x87 qv_digest '^digest$' \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake" -DCMAKE_{C,CXX}_FLAGS=-mfpmath=387
add_job digest-clang-O3 digest_opt clang clang++ -O3
add_job tsan build_target_test tsan test_threads '^test_threads$' -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_SANITIZE=thread
add_job digest-gcc-O3 digest_opt gcc g++ -O3
add_job digest-clang-O0 digest_opt clang clang++ -O0
add_job digest-gcc-O0 digest_opt gcc g++ -O0
# shellcheck disable=SC2086
add_job strict-host-gcc strict_build strict-host-gcc $gcc
add_job strict-host-clang strict_build strict-host-clang -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++
add_job strict-armel strict_build strict-armel "$armel"
run_queue

# After every configuration: what needs several of them, then the fuzz targets, each for a fixed
# time, with the cores to themselves (-j "$jobs": one core each).
lowpass_armel
arm_counts
echo "=== fuzz targets, ${FUZZ_SECONDS:-20} s each"
ctest --test-dir "$out/fuzz" --output-on-failure -j "$jobs" -R '^fuzz[.]'
echo "all configurations passed"
