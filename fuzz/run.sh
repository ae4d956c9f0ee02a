#!/usr/bin/env bash
# Longer fuzzing runs: builds the libFuzzer targets (clang, sanitizers) and runs each for SECONDS.
# SPDX-License-Identifier: MIT
#   bash fuzz/run.sh [SECONDS [TARGET-REGEX]]    e.g.  bash fuzz/run.sh 3600 arith
# The targets run concurrently, up to one per core; each keeps the inputs it found in
# build-fuzz/fuzz/corpus/NAME, so a second run goes on where the first stopped. A failing input is
# written to build-fuzz/fuzz/NAME-crash-*; rerun it with build-fuzz/fuzz/NAME FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
dir=build-fuzz
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_FUZZ=ON -DQUORVEL_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzzers >/dev/null
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -L fuzz -R "fuzz[.].*${2:-}"
