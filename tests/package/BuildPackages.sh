#!/usr/bin/env bash
# Builds the Debian packages with dpkg-buildpackage from a copy of the source
# tree (the build writes into debian/ and beside the tree), then unpacks them
# for the other package tests:
#   <scratch>/debs/*.deb           every package built, debug symbols too
#   <scratch>/root/                the packages unpacked (dpkg-deb -x), no dbgsym
#   <scratch>/control/<package>/   each package's control files (dpkg-deb -e)
#   BuildPackages.sh <source dir> <scratch dir> <compiler cache dir> <package> [package ...]
# The packages named must all be built, each with its -dbgsym when it holds
# a program or library. The compilers run through ccache with the cache
# folder given, which outlives the scratch folder: the copy of the source
# lies at the same path each time, so a build after the first compiles only
# what changed, and the packages come out the same.
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
source_dir=$1
scratch=$2
cache_dir=$3
shift 3
expected=("$@")

if ! command -v ccache >/dev/null; then
    echo "FAIL: no ccache (scripts/setup installs it)"
    exit 1
fi
export CCACHE_DIR=$cache_dir CCACHE_MAXSIZE=2G
# CMake takes its compiler launchers from these when it configures.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
ccache --zero-stats >/dev/null

rm -rf "$scratch"
mkdir -p "$scratch/src" "$scratch/debs" "$scratch/root" "$scratch/control"
# Build folders stay behind (they hold the very build running this test).
tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude='./_build*' -cf - . |
    tar -C "$scratch/src" -xf -
if ! (cd "$scratch/src" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
    >"$scratch/build.log" 2>&1; then
    tail -n 60 "$scratch/build.log"
    echo "FAIL: dpkg-buildpackage (log: $scratch/build.log)"
    exit 1
fi
ok "dpkg-buildpackage -us -uc -b"
echo "compiler cache ($cache_dir): $(ccache --print-stats |
        awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
             $1 == "cache_miss" { misses = $2 }
             END { print hits + 0 " hits, " misses + 0 " misses" }')"
mv "$scratch"/*.deb "$scratch/debs/"
rm -rf "$scratch/src"

built=()
for deb in "$scratch"/debs/*.deb; do
    package=$(dpkg-deb -f "$deb" Package)
    built+=("$package")
    case $package in
    *-dbgsym) continue ;;
    esac
    dpkg-deb -x "$deb" "$scratch/root"
    dpkg-deb -e "$deb" "$scratch/control/$package"
done
echo "built: ${built[*]}"
for package in "${expected[@]}"; do
    check "$package is built" grep -qx "$package" <(printf '%s\n' "${built[@]}")
done
finish
