#!/usr/bin/env bash
# Instruction counts of brenlow's goals under callgrind, which other work on
# the machine does not disturb:
#  - one sweep of 24 lines (every text made anew, and steady) against the
#    same driver calls and CSV bytes written with std::to_chars;
#  - `brenlow measure --count 1` as a whole process (loader included) against
#    a C program that loads the driver and makes the same card calls.
#   bench/brenlow_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/callgrind.sh"
export KESTLY_SIM_PRIVATE=1

callgrind_run "$build/bench/brenlow_bench" --benchmark_filter=Sweep
iterations=2000
declare -A sweep
while read -r name total; do
    sweep[$name]=$((total / iterations))
done < <(callgrind_dumps)
floor=${sweep[sweep_floor]}
for name in sweep_brenlow_changing sweep_brenlow_steady; do
    awk -v n="$name" -v b="${sweep[$name]}" -v f="$floor" \
        'BEGIN { printf "%-24s %9d instructions per sweep, %.2fx the floor (%d)\n", n, b, b / f, f }'
done

valgrind --tool=callgrind --callgrind-out-file="$out/floor" \
    "$build/bench/brenlow_bench_driver_calls" 2>/dev/null
valgrind --tool=callgrind --callgrind-out-file="$out/measure" \
    "$build/cli/brenlow" measure --count 1 --format csv >/dev/null 2>&1
floor=$(callgrind_total "$out/floor")
measure=$(callgrind_total "$out/measure")
awk -v b="$measure" -v f="$floor" \
    'BEGIN { printf "%-24s %9d instructions, %.2fx the C program (%d)\n", "measure --count 1", b, b / f, f }'
