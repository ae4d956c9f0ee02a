#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the directory holding qemu-plugin.h for the installed qemu-user, fetching it first if
# DIR does not hold it yet:
#
#   bash perf/plugin-header.sh DIR
#
# Debian's qemu-user supports TCG plugins but ships no qemu-plugin.h; the header is in the qemu
# source package. It is fetched with `apt-get source --download-only` under a private apt
# configuration in DIR whose deb-src entries are the machine's own Debian sources with
# "Types: deb" changed to "Types: deb-src"; no system file is changed. Only the header is
# unpacked from the upstream tarball.
set -euo pipefail
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pkg=$(dpkg-query -W -f='${source:Package}' qemu-user)
ver=$(dpkg-query -W -f='${source:Version}' qemu-user)
inc=$dir/include-$ver
if [ ! -f "$inc/qemu-plugin.h" ]; then
  src=/etc/apt/sources.list.d/debian.sources
  [ -f "$src" ] || { echo "no $src to derive deb-src entries from" >&2; exit 1; }
  apt=$dir/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/dl"
  sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$src" \
    >"$apt/sources.list.d/debian-src.sources"
  opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o Debug::NoDropPrivs=true -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -qq update >&2
  # The installed version's source; failing that (superseded in the index), the newest one,
  # whose plugin interface version the loader checks anyway.
  (cd "$dir/dl" && { apt-get "${opts[@]}" -qq source --download-only "$pkg=$ver" >&2 ||
    apt-get "${opts[@]}" -qq source --download-only "$pkg" >&2; })
  orig=$(ls "$dir"/dl/"${pkg}"_*.orig.tar.* | head -n 1)
  tar -xf "$orig" -C "$dir/dl" --wildcards '*/include/qemu/qemu-plugin.h'
  mkdir -p "$inc"
  mv "$(find "$dir/dl" -path '*/include/qemu/qemu-plugin.h' | head -n 1)" "$inc/"
  rm -rf "$dir/dl" "$apt"
fi
echo "$inc"
