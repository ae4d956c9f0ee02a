#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates tests/digest/expected.txt from a host build (build-digest/ at the repository root).
# Run it after a change that alters results on purpose, and commit the new file with the reason.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-digest
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target qv_digest >/dev/null
{
  echo "# Digests of tests/digest/digest.cpp (FNV-1a 64 per function, then over all)."
  echo "# Regenerate with: bash tests/digest/update.sh"
  "$dir/tests/digest/qv_digest"
} >tests/digest/expected.txt
tail -n 1 tests/digest/expected.txt
