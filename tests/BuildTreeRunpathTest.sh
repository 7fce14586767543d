#!/bin/bash
# The build tree's programs and driver search no folder but their own for
# libraries: no RUNPATH or RPATH element is empty (the loader reads an empty
# one as the current directory), and each program, started from another
# folder, loads the driver built beside it.
#
#   BuildTreeRunpathTest.sh <readelf> <driver> <program> [program ...]
set -u
readelf=$1
driver=$(readlink -f "$2")
shift 2
source "$(dirname "$0")/checks.sh"

no_empty_element() {
    local path
    path=$("$readelf" -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [[ -z "$path" ]] && return 0
    [[ "$path" != :* && "$path" != *: && "$path" != *::* ]]
}

loads_driver_from_elsewhere() {
    local loaded
    loaded=$(cd / && ldd "$1" | sed -n 's/.*libkestly\.so\.1 => \(.*\) (0x.*/\1/p')
    [[ -n "$loaded" && "$(readlink -f "$loaded")" == "$driver" ]]
}

for file in "$driver" "$@"; do
    check "$(basename "$file") has no empty RUNPATH or RPATH element" no_empty_element "$file"
done
for program in "$@"; do
    check "$(basename "$program"), started from /, loads the driver built beside it" \
        loads_driver_from_elsewhere "$(readlink -f "$program")"
done
finish
