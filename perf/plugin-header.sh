#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the directory holding qemu-plugin.h for the installed qemu-user, fetching it first if
# DIR does not hold it yet:
#
#   bash perf/plugin-header.sh DIR
#
# Debian's qemu-user supports TCG plugins but ships no qemu-plugin.h; the header is in the qemu
# source package. It is fetched with `apt-get source --download-only` under a private apt
# configuration in DIR whose deb-src entries are the machine's own Debian sources: those of
# /etc/apt/sources.list.d/debian.sources with "Types: deb" changed to "Types: deb-src", or,
# without that file, the "deb" lines of /etc/apt/sources.list as "deb-src" lines. No system
# file is changed. Only the header is unpacked from the upstream tarball.
#
# Exit status 2, with the reason on stderr, when the header cannot be had (no sources to derive
# entries from, or the download fails): the caller then skips the count instead of failing.
set -euo pipefail
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pkg=$(dpkg-query -W -f='${source:Package}' qemu-user)
ver=$(dpkg-query -W -f='${source:Version}' qemu-user)
inc=$dir/include-$ver
if [ ! -f "$inc/qemu-plugin.h" ]; then
  unavailable() { echo "qemu-plugin.h unavailable: $*" >&2; rm -rf "$dir/dl" "$apt"; exit 2; }
  apt=$dir/apt
  rm -rf "$apt" "$dir/dl"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/dl"
  : >"$apt/sources.list"
  src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ]; then
    sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$src" \
      >"$apt/sources.list.d/debian-src.sources"
  elif [ -f /etc/apt/sources.list ] &&
      sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list |
      grep . >"$apt/sources.list"; then
    src=/etc/apt/sources.list
  else
    unavailable "neither $src nor /etc/apt/sources.list has deb entries to derive deb-src from"
  fi
  opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o Debug::NoDropPrivs=true -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -qq update >&2 ||
    unavailable "apt-get update with the deb-src entries from $src failed"
  # The installed version's source; failing that (superseded in the index), the newest one,
  # whose plugin interface version the loader checks anyway.
  (cd "$dir/dl" && { apt-get "${opts[@]}" -qq source --download-only "$pkg=$ver" >&2 ||
    apt-get "${opts[@]}" -qq source --download-only "$pkg" >&2; }) ||
    unavailable "apt-get source $pkg failed (deb-src entries from $src)"
  orig=$(ls "$dir"/dl/"${pkg}"_*.orig.tar.* | head -n 1)
  tar -xf "$orig" -C "$dir/dl" --wildcards '*/include/qemu/qemu-plugin.h'
  mkdir -p "$inc"
  mv "$(find "$dir/dl" -path '*/include/qemu/qemu-plugin.h' | head -n 1)" "$inc/"
  rm -rf "$dir/dl" "$apt"
fi
echo "$inc"
