#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the layout is
# usable: the simulated driver in lib/ with its links, kestly/kestly.h in
# include/, a pkg-config file and a CMake package that build a program
# against the driver,
# and each tool program in bin/ finding the driver in ../lib by its RUNPATH,
# unless LD_LIBRARY_PATH names another directory holding a libkestly.so.1 (the
# way a real driver is swapped in); then that the uninstall target removes it
# all, and that a build configured without a prefix installs to /opt/brenlow.
#   InstallLayoutTest.sh <cmake> <build dir> <scratch dir> <readelf>
#                        <C compiler> <C flags> <libdir> <bindir> <includedir> [tool ...]
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
cmake=$1
build=$2
scratch=$3
readelf=$4
cc=$5
cflags=$6
libdir=$7
bindir=$8
includedir=$9
shift 9
tools=("$@")

prefix=$scratch/prefix
other=$scratch/other-driver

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
check "$includedir/kestly/kestly.h is installed" test -f "$prefix/$includedir/kestly/kestly.h"

# A program built against the installed driver, through pkg-config and
# through the CMake package: it needs libkestly.so.1 and counts the cards.
consumer=$(dirname "$0")/consumer
cards_counted_by() {
    env LD_LIBRARY_PATH="$lib" KESTLY_SIM_PRIVATE=1 KESTLY_SIM_CARDS=3 "$1" 2>&1
}
needs_driver() { "$readelf" -d "$1" | grep -q 'NEEDED.*\[libkestly\.so\.1\]'; }
# shellcheck disable=SC2046,SC2086 # the flags are separate words.
if "$cc" $cflags -o "$scratch/cards-pkg-config" "$consumer/cards.c" \
    $(PKG_CONFIG_PATH="$lib/pkgconfig" pkg-config --cflags --libs kestly) \
    >"$scratch/pkg-config.log" 2>&1; then
    check "pkg-config kestly: the program needs libkestly.so.1" \
        needs_driver "$scratch/cards-pkg-config"
    check "pkg-config kestly: the program counts 3 cards" \
        test "$(cards_counted_by "$scratch/cards-pkg-config")" = 3
else
    cat "$scratch/pkg-config.log"
    fail "a program builds with pkg-config kestly"
fi
if "$cmake" -S "$consumer" -B "$scratch/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" >"$scratch/find-package.log" 2>&1 &&
    "$cmake" --build "$scratch/consumer-build" >>"$scratch/find-package.log" 2>&1; then
    check "find_package(Kestly): the program needs libkestly.so.1" \
        needs_driver "$scratch/consumer-build/cards"
    check "find_package(Kestly): the program counts 3 cards" \
        test "$(cards_counted_by "$scratch/consumer-build/cards")" = 3
else
    cat "$scratch/find-package.log"
    fail "a program builds with find_package(Kestly)"
fi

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

# The uninstall target takes away all the install put in place, and the
# folders it made, down to the prefix.
if "$cmake" --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1; then
    left=$(find "$prefix" -mindepth 1 | head -n 5)
    check "the uninstall target leaves nothing in the prefix (left: '$left')" test -z "$left"
else
    cat "$scratch/uninstall.log"
    fail "cmake --build $build --target uninstall"
fi

# Configured with no prefix, the project installs to a prefix of its own,
# where neither the linker's cache nor PATH looks (/usr/local would be both).
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
if "$cmake" -S "$source_dir" -B "$scratch/default-prefix" -DBRENLOW_TESTS=OFF -DBRENLOW_BENCH=OFF \
    >"$scratch/default-prefix.log" 2>&1; then
    default_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$scratch/default-prefix/CMakeCache.txt")
    check "the default install prefix is /opt/brenlow (is '$default_prefix')" \
        test "$default_prefix" = /opt/brenlow
else
    cat "$scratch/default-prefix.log"
    fail "the project configures with no prefix given"
fi

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed; install log: $scratch/install.log"
    exit 1
fi
