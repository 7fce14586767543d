#!/usr/bin/env bash
# brenlow on the real simulated driver whose card count fails
# (KESTLY_SIM_FAIL_COUNT=1): every command says the driver's failure with
# errno's text in one line, prints nothing and exits with status 1.
#   CardCountFails.sh <brenlow> <scratch dir>
set -uo pipefail
brenlow=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
export KESTLY_SIM_PRIVATE=1 KESTLY_SIM_FAIL_COUNT=1
unset KESTLY_SIM_CARDS KESTLY_SIM_FAIL_QUERY KESTLY_SIM_WRITE_STATUS KESTLY_SIM_MAPPING_STATUS

expected='brenlow: the driver could not count the cards: Input/output error'
failures=0
for command in "cards" "cards --json" "measure --lines C4 --count 1" "read mem 64" \
    "write io 3 80 --width 8" "pulse" "serve --listen 127.0.0.1:0"; do
    # shellcheck disable=SC2086 # each command is its words
    out=$("$brenlow" $command 2>"$scratch/err")
    status=$?
    err=$(cat "$scratch/err")
    if [ "$status" -eq 1 ] && [ -z "$out" ] && [ "$err" = "$expected" ]; then
        echo "ok: brenlow $command"
    else
        echo "FAIL: brenlow $command exited $status; stdout '$out'; stderr '$err'"
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
