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
source "$(dirname "$0")/callgrind.sh"
export KESTLY_SIM_PRIVATE=1

callgrind_run "$build/bench/server_bench" --benchmark_filter=Instructions
declare -A count
while read -r name total; do
    count[$name]=$total
done < <(callgrind_dumps)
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
