#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the layout is
# usable: the simulated driver in lib/ with its links, kestly.h in include/,
# and each tool program in bin/ finding the driver in ../lib by its RUNPATH,
# unless LD_LIBRARY_PATH names another directory holding a libkestly.so.1 (the
# way a real driver is swapped in).
#   InstallLayoutTest.sh <cmake> <build dir> <scratch dir> <readelf>
#                        <libdir> <bindir> <includedir> [tool ...]
set -euo pipefail
cmake=$1
build=$2
scratch=$3
readelf=$4
libdir=$5
bindir=$6
includedir=$7
shift 7
tools=("$@")

prefix=$scratch/prefix
other=$scratch/other-driver
failures=0

ok() { echo "ok: $*"; }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}

# The directory ldd resolves libkestly.so.1 from for a program, run under env
# with the given arguments; nothing when it is not found.
resolved_dir() {
    local program=$1 path
    shift
    path=$(env "$@" ldd "$program" | awk '$1 == "libkestly.so.1" { print $3 }')
    if [ -n "$path" ] && [ "$path" != "not" ]; then
        dirname "$(realpath "$path")"
    fi
}

rm -rf "$scratch"
mkdir -p "$scratch"
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    fail "cmake --install $build --prefix $prefix"
    exit 1
fi

lib=$prefix/$libdir
check "$libdir/libkestly.so.1.0.0 is a file" test -f "$lib/libkestly.so.1.0.0" -a ! -L "$lib/libkestly.so.1.0.0"
check "$libdir/libkestly.so.1 links to libkestly.so.1.0.0" \
    test "$(readlink "$lib/libkestly.so.1" 2>/dev/null)" = libkestly.so.1.0.0
check "$libdir/libkestly.so links to libkestly.so.1" \
    test "$(readlink "$lib/libkestly.so" 2>/dev/null)" = libkestly.so.1
check "$includedir/kestly.h is installed" test -f "$prefix/$includedir/kestly.h"

# A different libkestly.so.1 elsewhere, standing for a real driver.
mkdir -p "$other"
cp "$lib/libkestly.so.1.0.0" "$other/libkestly.so.1"
lib_real=$(realpath "$lib")
other_real=$(realpath "$other")

for tool in "${tools[@]}"; do
    program=$prefix/$bindir/$tool
    if [ ! -x "$program" ]; then
        fail "$bindir/$tool is installed"
        continue
    fi
    ok "$bindir/$tool is installed"

    runpath=$("$readelf" -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    rpath=$("$readelf" -d "$program" | sed -n 's/.*(RPATH).*\[\(.*\)\]/\1/p')
    # Single quotes: $ORIGIN is the loader's, not the shell's.
    # shellcheck disable=SC2016
    check "$tool has RUNPATH \$ORIGIN/../$libdir (is '$runpath')" \
        test "$runpath" = '$ORIGIN/../'"$libdir"
    check "$tool has no RPATH (is '$rpath')" test -z "$rpath"

    found=$(resolved_dir "$program" -u LD_LIBRARY_PATH)
    check "$tool finds libkestly.so.1 in $lib_real (found in '$found')" test "$found" = "$lib_real"

    found=$(resolved_dir "$program" LD_LIBRARY_PATH="$other")
    check "$tool with LD_LIBRARY_PATH=$other finds libkestly.so.1 there (found in '$found')" \
        test "$found" = "$other_real"
done
[ ${#tools[@]} -gt 0 ] || echo "no tool programs in this build; checked the driver only"

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed; install log: $scratch/install.log"
    exit 1
fi
