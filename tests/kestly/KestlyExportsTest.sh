#!/usr/bin/env bash
# Checks that the simulated driver exports exactly the nine functions of
# kestly.h and carries the soname libkestly.so.1, so that it and the maker's
# library can stand in for each other.
#   KestlyExportsTest.sh <library> <nm> <readelf>
set -euo pipefail
library=$1
nm=$2
readelf=$3

expected="GetNumCards
QueryCardInfo
RelChangeMapping
RelInPort
RelInPortB
RelInPortL
RelOutPort
RelOutPortB
RelOutPortL"

actual=$("$nm" -D --defined-only --format=posix "$library" | awk '{print $1}' | LC_ALL=C sort)
status=0
if [ "$actual" != "$expected" ]; then
    echo "FAIL: $library exports:"
    echo "$actual"
    echo "expected:"
    echo "$expected"
    status=1
fi

soname=$("$readelf" -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != "libkestly.so.1" ]; then
    echo "FAIL: soname of $library is '$soname', expected libkestly.so.1"
    status=1
fi

[ $status -eq 0 ] && echo "ok: nine functions exported, soname libkestly.so.1"
exit $status
