#!/usr/bin/env bash
# Every library or tool a CMakeLists.txt looks for (find_package,
# pkg_check_modules, find_path) has its Debian package where a clean machine
# gets it: in debian/control's Build-Depends and scripts/setup's build list
# when the package build needs it, in scripts/setup's lists when only the tests
# and benchmarks do. A look-up the table below does not know fails, so a new
# one cannot be forgotten. Build-Depends is read as dpkg-checkbuilddeps reads
# it, against a system that has nothing installed.
#   BuildDependsTest.sh <source dir>
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# <look-up, as written> <Debian package> <build: the package build needs it;
# tests: only the tests and benchmarks>. build-essential is implied by every
# Debian build; "project" is built here.
lookups=(
    "find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)|qt6-base-dev|build"
    "find_package(nlohmann_json 3 REQUIRED)|nlohmann-json3-dev|build"
    "find_package(CLI11 CONFIG REQUIRED)|libcli11-dev|build"
    "find_package(Threads REQUIRED)|build-essential|build"
    "find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)|libasio-dev|build"
    "find_package(PkgConfig REQUIRED)|pkg-config|build"
    "pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)|libmicrohttpd-dev|build"
    "find_package(prometheus-cpp CONFIG REQUIRED COMPONENTS core)|prometheus-cpp-dev|tests"
    "pkg_check_modules(AVAHI_CLIENT REQUIRED IMPORTED_TARGET avahi-client)|libavahi-client-dev|build"
    "pkg_check_modules(YAML REQUIRED yaml-0.1)|libyaml-dev|build"
    "find_package(Qt6 6.4 REQUIRED COMPONENTS Test)|qt6-base-dev|tests"
    "find_package(GTest REQUIRED)|libgtest-dev|tests"
    "find_package(benchmark REQUIRED)|libbenchmark-dev|tests"
    "pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)|libgnutls28-dev|tests"
    "find_package(Qt6 6.4 REQUIRED COMPONENTS Charts)|qt6-charts-dev|tests"
    "find_package(Kestly 1 REQUIRED)|project|tests"
)

# Build-Depends by package name, without versions or architecture qualifiers.
: >"$scratch/status"
checkbuilddeps=$(cd "$source_dir" &&
    dpkg-checkbuilddeps --admindir="$scratch" debian/control 2>&1) || true
unmet=${checkbuilddeps#*Unmet build dependencies: }
check "dpkg-checkbuilddeps lists Build-Depends on an empty system" \
    test "$unmet" != "$checkbuilddeps"
mapfile -t build_depends < <(sed -E 's/ \([^)]*\)//g; s/:[a-z]+//g' <<<"$unmet" | tr ' ' '\n')

# scripts/setup's two lists, as the script defines them.
packages=()
test_packages=()
eval "$(sed -n '/^packages=(/,/^)/p; /^test_packages=(/,/^)/p' "$source_dir/scripts/setup")"
check "scripts/setup's build list is read (${#packages[@]} packages)" test "${#packages[@]}" -gt 0
check "scripts/setup's test list is read (${#test_packages[@]} packages)" \
    test "${#test_packages[@]}" -gt 0

listed() { grep -qx -- "$1" <(printf '%s\n' "${@:2}"); }

for row in "${lookups[@]}"; do
    IFS='|' read -r lookup package scope <<<"$row"
    case $package:$scope in
    project:*) ;;
    build-essential:build)
        check "$lookup: build-essential, implied by Build-Depends, is in scripts/setup's build list" \
            listed build-essential "${packages[@]}"
        ;;
    *:build)
        check "$lookup: $package is in Build-Depends" listed "$package" "${build_depends[@]}"
        check "$lookup: $package is in scripts/setup's build list" \
            listed "$package" "${packages[@]}"
        ;;
    *:tests)
        check "$lookup: $package is in scripts/setup's lists" \
            listed "$package" "${packages[@]}" "${test_packages[@]}"
        ;;
    esac
done

# Every look-up of every CMakeLists.txt and CMake module has its row.
while IFS= read -r file; do
    # A call may span lines: joined, with runs of blanks as one space.
    tr '\n' ' ' <"$file" | tr -s ' \t' ' ' |
        { grep -oE '(find_package|pkg_check_modules|find_path|find_library)\([^)]*\)' || true; } |
        sed -E 's/\( /(/; s/ \)/)/' |
        while IFS= read -r lookup; do
            known=no
            for row in "${lookups[@]}"; do
                [ "${row%%|*}" = "$lookup" ] && known=yes
            done
            echo "$known|${file#"$source_dir"/}|$lookup"
        done
done < <(find "$source_dir" -path "$source_dir/build*" -prune -o -path "$source_dir/.git" -prune \
    -o \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print | sort) >"$scratch/lookups"
while IFS='|' read -r known file lookup; do
    check "$file: $lookup has its Debian package in the table" test "$known" = yes
done <"$scratch/lookups"
check "the CMake files' look-ups are found ($(wc -l <"$scratch/lookups"))" test -s "$scratch/lookups"
finish
