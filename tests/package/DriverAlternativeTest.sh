#!/usr/bin/env bash
# The packaged programs load whichever libkestly.so.1 the system's linker
# finds, and the packages make that the simulated driver only as a fallback:
#  - no program carries a RUNPATH or RPATH; each needs libkestly.so.1 by name;
#  - libkestly1 holds /usr/lib/<multiarch>/libkestly.so.1, the alternative's
#    link, so that dpkg knows a package of it whichever driver it leads to;
#  - the simulated driver's postinst, run in a scratch root (update-alternatives
#    --root), makes /usr/lib/<multiarch>/libkestly.so.1 an alternative that
#    leads to the simulated driver, and so does the -dev package's libkestly.so;
#  - a driver registered at a higher priority (as the README says for the
#    maker's) takes its place, for every program;
#  - the prerm, on removal, leaves the other driver in place.
# The links update-alternatives makes in the root are absolute paths inside
# it, which the host's loader cannot follow; the test follows them inside the
# root, then puts what they lead to where the loader looks (LD_LIBRARY_PATH),
# and ldd -r shows that every program loads it with all its symbols bound.
#   DriverAlternativeTest.sh <scratch dir of BuildPackages.sh> <readelf> <tool> [tool ...]
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
scratch=$1
readelf=$2
shift 2
tools=("$@")

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
link=/usr/lib/$multiarch/libkestly.so.1
name=libkestly.so.1-$multiarch
simulated=/usr/lib/$multiarch/kestly-sim/libkestly.so.1
maker=/opt/maker/lib/libkestly.so.1

root=$scratch/alternatives/root
rm -rf "$scratch/alternatives"
mkdir -p "$scratch/alternatives/bin"
cp -a "$scratch/root" "$root"
mkdir -p "$root/etc/alternatives" "$root/var/lib/dpkg/alternatives"

# The maintainer scripts as dpkg runs them, with update-alternatives working
# in the scratch root.
shim=$scratch/alternatives/bin/update-alternatives
printf '#!/bin/sh\nexec /usr/bin/update-alternatives --root "%s" "$@"\n' "$root" >"$shim"
chmod +x "$shim"
maintainer_script() {
    PATH=$scratch/alternatives/bin:$PATH sh "$scratch/control/libkestly1-sim/$1" "${@:2}" \
        >>"$scratch/alternatives/scripts.log" 2>&1
}

# The file a path inside the root leads to, following every link inside it.
resolve_in_root() {
    local path=$1 target hops=0
    while [ -L "$root$path" ] && [ $hops -lt 40 ]; do
        target=$(readlink "$root$path")
        case $target in
        /*) path=$target ;;
        *) path=$(dirname "$path")/$target ;;
        esac
        hops=$((hops + 1))
    done
    realpath -m "$path"
}

# The file behind libkestly.so.1 when ldd -r loads the program with the
# root's libkestly.so.1 where the loader looks; nothing when it is not found
# or a symbol stays unbound.
loaded_driver() {
    local program=$1 view=$scratch/alternatives/view out path
    rm -rf "$view"
    mkdir -p "$view"
    ln -s "$root$(resolve_in_root "$link")" "$view/libkestly.so.1"
    out=$(env LD_LIBRARY_PATH="$view" ldd -r "$program" 2>&1) || return 0
    grep -q 'undefined symbol' <<<"$out" && return 0
    path=$(awk '$1 == "libkestly.so.1" { print $3 }' <<<"$out")
    [ -n "$path" ] && [ -e "$path" ] || return 0
    path=$(realpath "$path")
    echo "${path#"$(realpath "$root")"}"
}

# Every program resolves libkestly.so.1 to the file <file> (a path in the root).
expect_programs_load() {
    local file=$1 tool found
    for tool in "${tools[@]}"; do
        found=$(loaded_driver "$root/usr/bin/$tool")
        check "$tool loads libkestly.so.1 from $file (loads '$found')" test "$found" = "$file"
    done
}

for tool in "${tools[@]}"; do
    program=$root/usr/bin/$tool
    dynamic=$("$readelf" -d "$program")
    check "$tool needs libkestly.so.1" grep -q 'NEEDED.*\[libkestly\.so\.1\]' <<<"$dynamic"
    check "$tool has no RUNPATH or RPATH" test -z "$(grep -E 'RUNPATH|RPATH' <<<"$dynamic")"
done

check "libkestly1 holds $link, leading to the alternative $name" \
    grep -qx "lrwxrwxrwx .* \./usr/lib/$multiarch/libkestly\.so\.1 -> /etc/alternatives/$name" \
    <(dpkg-deb -c "$scratch"/debs/libkestly1_*.deb)
check "the simulated driver's postinst registers it" maintainer_script postinst configure
simulated_file=$(resolve_in_root "$simulated")
check "$link is the alternative $name" \
    test "$(readlink "$root$link")" = "/etc/alternatives/$name"
check "$link leads to the simulated driver ($(resolve_in_root "$link"))" \
    test "$(resolve_in_root "$link")" = "$simulated_file"
check "libkestly.so of the -dev package leads there too" \
    test "$(resolve_in_root "/usr/lib/$multiarch/libkestly.so")" = "$simulated_file"
expect_programs_load "$simulated_file"

# Another driver, registered as the README says for the maker's.
mkdir -p "$root$(dirname "$maker")"
cp "$root$simulated_file" "$root$maker"
check "another driver registers at priority 100" \
    "$shim" --install "$link" "$name" "$maker" 100
check "$link leads to the other driver" test "$(resolve_in_root "$link")" = "$maker"
expect_programs_load "$maker"

check "the simulated driver's prerm unregisters it" maintainer_script prerm remove
check "the other driver stays the only choice" \
    test "$("$shim" --list "$name")" = "$maker"
expect_programs_load "$maker"

[ $failures -eq 0 ] || cat "$scratch/alternatives/scripts.log"
finish
