#!/usr/bin/env bash
# Instruction counts of brenlow serve's goals under callgrind, which other
# work on the machine does not disturb, for MEAS:FREQ? (@20),
# MEAS:FREQ? (@0:23) and READ? (@0:23):
#  - a session's execution of the request against the same driver calls and
#    reply bytes written with std::to_chars;
#  - a round trip over loopback through the server (server and client
#    threads) against the same round trip through a bare echo making the
#    same driver calls;
#  - a session's execution of MEAS:FREQ? (@0:23) with the limit test on
#    every line against the same execution without it.
#   bench/server_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export KESTLY_SIM_PRIVATE=1

# Total instructions of one callgrind output file.
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1" | head -n 1; }

valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/bench.%p" \
    "$build/bench/server_bench" --benchmark_filter=Instructions >/dev/null 2>"$out/bench.log"
declare -A count
for file in "$out"/bench.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$file")
    [ -n "$name" ] && count[$name]=$(total "$file")
done
requests=("MEAS:FREQ? (@20)" "MEAS:FREQ? (@0:23)" "READ? (@0:23)")
for n in 0 1 2; do
    for kind in execute round_trip; do
        runs=$([ "$kind" = execute ] && echo 2000 || echo 500)
        awk -v what="$kind ${requests[$n]}" -v b="${count[${kind}_$n]}" \
            -v f="${count[${kind}_floor_$n]}" -v runs="$runs" \
            'BEGIN { printf "%-32s %9d instructions, %.2fx the floor (%d)\n", what, b / runs, b / f, f / runs }'
    done
done
awk -v b="${count[execute_limits_on]}" -v f="${count[execute_limits_off]}" \
    'BEGIN { printf "%-32s %9d instructions, %.2fx without limits (%d)\n", "execute MEAS:FREQ? (@0:23), limits on", b / 2000, b / f, f / 2000 }'
