#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked source, header, script, Python or CMake file lacks the MIT SPDX line in
# its first five lines, so that files added later are caught as well.
#
#   bash tests/license_check.sh SOURCE_DIR
#
# Files are those git tracks or would track (new files not yet added count too); outside a git
# checkout (an unpacked archive), every file of the tree except build directories. Data files
# (Markdown, SVG, digests, corpora) are not checked.
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z --cached --others --exclude-standard; }
else
  list() { find . -path './build*' -prune -o -path ./.git -prune -o -type f -printf '%P\0'; }
fi
missing=0 checked=0
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue # deleted in the work tree, not yet committed
  case $f in
    */corpus/*) continue ;; # fuzzer inputs
    *.c | *.h | *.cc | *.cpp | *.hpp | *.def | *.inc | *.map | *.py | *.sh | *.cmake | *.in | \
      CMakeLists.txt | */CMakeLists.txt) ;;
    *) head -c 2 "$f" | grep -q '^#!' || continue ;; # a script without an extension
  esac
  checked=$((checked + 1))
  if ! head -n 5 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "no 'SPDX-License-Identifier: MIT' in the first lines of $f"
    missing=$((missing + 1))
  fi
done < <(list)
[ "$checked" -gt 0 ] || { echo "license_check: no files found under $PWD"; exit 1; }
[ "$missing" -eq 0 ] || { echo "license_check: $missing of $checked files lack the SPDX line"; exit 1; }
echo "license_check: $checked files carry the SPDX line"
