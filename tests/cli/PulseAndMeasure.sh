#!/usr/bin/env bash
# brenlow end to end on one shared simulated card: `brenlow pulse` at the
# output tool's starting settings makes line 20 (C4) 100 KHz, which a limits
# check then passes; after `brenlow pulse --period 1300` the same check fails
# with exit status 1. Every process is its own, as in a script; the cards'
# state lives in a runtime directory of this test, removed at the end.
#   PulseAndMeasure.sh <brenlow> <scratch dir>
set -euo pipefail
brenlow=$1
scratch=$2

rm -rf "$scratch"
mkdir -p "$scratch/runtime"
chmod 0700 "$scratch/runtime"
trap 'rm -rf "$scratch/runtime"' EXIT
export XDG_RUNTIME_DIR=$scratch/runtime
unset KESTLY_SIM_PRIVATE KESTLY_SIM_CARDS KESTLY_SIM_FAIL_QUERY KESTLY_SIM_WRITE_STATUS \
    KESTLY_SIM_MAPPING_STATUS KESTLY_SIM_FAIL_COUNT

fail() {
    echo "FAIL: $*"
    for log in "$scratch"/*.out "$scratch"/*.err; do
        [ -s "$log" ] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
}

check=(measure --lines C4 --count 3 --expect 'C4:freq=100kHz±0.1%')

"$brenlow" pulse >"$scratch/pulse.out" 2>"$scratch/pulse.err" || fail "brenlow pulse exited $?"
tail -n 1 "$scratch/pulse.out" | grep -qx 'Generated 3 pulses, 1250/0, on pin C4 & C5' ||
    fail "brenlow pulse did not report its pulses"
echo "ok: brenlow pulse"

status=0
"$brenlow" "${check[@]}" >"$scratch/measure.out" 2>"$scratch/measure.err" || status=$?
[ "$status" -eq 0 ] || fail "the check at period 1250 exited $status"
# Each half of a 100 kHz period lasts 5 µs, less than the pulse counters'
# 8 µs step, so both pulse counts read 0. CSV rows end in CR LF.
[ "$(grep -c $',0,20,C4,50.00%,100 KHz,0µs,0µs,50,100000,0,0\r$' "$scratch/measure.out")" -eq 3 ] ||
    fail "three samples of line 20 at 100 KHz expected"
echo "ok: C4 at 100 kHz ± 0.1% after brenlow pulse"

"$brenlow" pulse --period 1300 >"$scratch/pulse1300.out" 2>&1 || fail "brenlow pulse --period 1300"
status=0
"$brenlow" "${check[@]}" >"$scratch/measure1300.out" 2>"$scratch/measure1300.err" || status=$?
[ "$status" -eq 1 ] || fail "the check at period 1300 exited $status, not 1"
grep -q 'line 20 (C4): freq 96153.84615 Hz (96.154 KHz), expected C4:freq=100kHz±0.1%' \
    "$scratch/measure1300.err" || fail "the broken limit is not reported"
[ "$(grep -c ',C4,' "$scratch/measure1300.out")" -eq 3 ] || fail "measuring stopped early"
echo "ok: after brenlow pulse --period 1300 the check fails with status 1"
