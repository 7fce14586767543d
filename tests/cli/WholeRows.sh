#!/usr/bin/env bash
# brenlow measure into a regular file under a file size limit (ulimit -f, as
# a full disk would stop it, for root and users alike): the file ends on its
# last whole row, in CSV and JSON Lines, emptied or appended to; brenlow says
# why and exits with status 1. brenlow ignores SIGXFSZ itself: the limit must
# not end it with part of a row written.
#   WholeRows.sh <brenlow> <scratch dir>
set -uo pipefail
brenlow=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
export KESTLY_SIM_PRIVATE=1
unset KESTLY_SIM_CARDS KESTLY_SIM_FAIL_QUERY KESTLY_SIM_WRITE_STATUS KESTLY_SIM_MAPPING_STATUS \
    KESTLY_SIM_FAIL_COUNT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# ok TEXT: says TEXT when nothing failed since the last ok.
okSince=0
ok() {
    [ "$failures" -eq "$okSince" ] && echo "ok: $*"
    okSince=$failures
}
expected='brenlow: the output could not be written (File too large); the file ends on its last whole row'
# 8 KiB: ten sweeps of 24 lines take more than twice that.
limit=8

# run NAME FORMAT REDIRECT: brenlow into $scratch/NAME under the limit.
run() {
    local status=0
    if [ "$3" = append ]; then
        (ulimit -f "$limit" && exec "$brenlow" measure --count 10 --interval 0 --format "$2" \
            >>"$scratch/$1" 2>"$scratch/$1.err") || status=$?
    else
        (ulimit -f "$limit" && exec "$brenlow" measure --count 10 --interval 0 --format "$2" \
            >"$scratch/$1" 2>"$scratch/$1.err") || status=$?
    fi
    [ "$status" -eq 1 ] || fail "$1: exit status $status, not 1"
    [ "$(cat "$scratch/$1.err")" = "$expected" ] || fail "$1: stderr '$(cat "$scratch/$1.err")'"
    local size
    size=$(stat -c %s "$scratch/$1")
    [ "$size" -gt 1024 ] && [ "$size" -le $((limit * 1024)) ] || fail "$1: $size bytes"
}

run new.csv csv new
# Every row whole: as many fields as the header, and CSV's CR LF at the end.
awk -F, 'NR == 1 { fields = NF } NF != fields || !/\r$/ { bad = 1 } END { exit bad }' \
    "$scratch/new.csv" || fail "new.csv: a row is not whole"
[ "$(tail -c 2 "$scratch/new.csv" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "new.csv does not end on CR LF"
ok "CSV into a new file"

run new.jsonl jsonl new
/usr/bin/python3 -c '
import json, sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\n"), "no newline at the end"
for line in data.decode().splitlines():
    assert json.loads(line)["line"] in range(24)
' "$scratch/new.jsonl" || fail "new.jsonl: a row is not whole"
ok "JSON Lines into a new file"

printf 'an earlier run\r\n' >"$scratch/appended.csv"
run appended.csv csv append
[ "$(head -n 1 "$scratch/appended.csv")" = $'an earlier run\r' ] ||
    fail "appended.csv lost what it held"
awk -F, 'NR == 2 { fields = NF } NR > 1 && (NF != fields || !/\r$/) { bad = 1 } END { exit bad }' \
    "$scratch/appended.csv" || fail "appended.csv: a row is not whole"
ok "CSV appended to a file"

exit $((failures > 0))
