#!/usr/bin/env bash
# Builds the Debian packages with dpkg-buildpackage from a copy of the source
# tree (the build writes into debian/ and beside the tree), then unpacks them
# for the other package tests:
#   <scratch>/debs/*.deb           every package built, debug symbols too
#   <scratch>/root/                the packages unpacked (dpkg-deb -x), no dbgsym
#   <scratch>/control/<package>/   each package's control files (dpkg-deb -e)
#   BuildPackages.sh <source dir> <scratch dir> <package> [package ...]
# The packages named must all be built, each with its -dbgsym when it holds
# a program or library.
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
source_dir=$1
scratch=$2
shift 2
expected=("$@")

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
