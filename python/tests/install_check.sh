#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package as cmake --install places it: install the build into a scratch prefix and
# import it there with nothing pointing at the build tree (the shim finds libquorvel.so.0
# through its run path).
#   install_check.sh BUILD_DIR PREFIX PYTHON PACKAGE_DIR_UNDER_PREFIX
set -euo pipefail
build=$1 prefix=$2 python=$3 dir=$4
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$prefix"
env -u QUORVEL_SHIM PYTHONPATH="$prefix/$dir" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import os, sys, quorvel
assert quorvel.__file__.startswith(sys.argv[1]), quorvel.__file__
x = quorvel.Fixed([1.5, -0.25], 16)
assert quorvel.sinx(51472, 16) == 46341 and (eval(repr(x), vars(quorvel)).raw == x.raw).all()
print("installed package imports from", os.path.dirname(quorvel.__file__))
' "$prefix"
