#!/bin/bash
# Each program needs the driver, libkestly.so.1, directly, also when the
# tools' static libraries that call it come after it on the link line, and
# needs no library it does not use (dpkg-shlibdeps calls such a dependency
# useless, and the loader maps it at every start). No program loads the HTTP
# library or the YAML library at start: they would slow every start down;
# brenlow serve loads the one when a metrics port opens, the other when it
# reads a web configuration file.
#
#   DirectDependenciesTest.sh <readelf> <program> [program ...]
set -u
readelf=$1
shift
source "$(dirname "$0")/checks.sh"

needs_driver() { "$readelf" -d "$1" | grep -q 'NEEDED.*\[libkestly\.so\.1\]'; }

loads_no_http_library() { ! ldd "$1" | grep -q 'libmicrohttpd'; }

loads_no_yaml_library() { ! ldd "$1" | grep -q 'libyaml'; }

uses_every_direct_dependency() {
    local unused
    [[ -f "$1" ]] || return 1
    unused=$(ldd -u -r "$1" | sed -n 's/^[[:space:]]\+\(\/.*\)/\1/p')
    [[ -z "$unused" ]] || { echo "unused: $unused"; return 1; }
}

for program in "$@"; do
    name=$(basename "$program")
    check "$name needs libkestly.so.1" needs_driver "$program"
    check "$name uses every library it needs directly" uses_every_direct_dependency "$program"
    check "$name loads no HTTP library at start" loads_no_http_library "$program"
    check "$name loads no YAML library at start" loads_no_yaml_library "$program"
done
finish
