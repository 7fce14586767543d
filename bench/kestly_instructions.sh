#!/usr/bin/env bash
# Instructions per call of the simulated driver's register access under
# callgrind, which other work on the machine does not disturb, each beside its
# floors from the same run: a trivial function exported by another shared
# library, and a load from the mapped state file. Every case of kestly_bench
# dumps its counts once per run as "<case>/<iterations>"; the longest run of
# each case is reported.
#   bench/kestly_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/callgrind.sh"

callgrind_run "$build/bench/kestly_bench" --benchmark_min_time=0.05

callgrind_longest | awk '
    { per[$1] = $3 / $2; runs[$1] = $2 }
    END {
        trivial = per["exported_trivial_call"]; load = per["mapped_load"]
        printf "%-32s %8.1f instructions per call\n", "exported_trivial_call (floor)", trivial
        printf "%-32s %8.1f instructions per call\n", "mapped_load (floor)", load
        n = split("library_read_32 library_read_16 library_read_8 library_write_32 " \
                  "library_trivial_call read_register read_register_behind_the_check " \
                  "look_at_the_file", order, " ")
        for (i = 1; i <= n; ++i) {
            c = order[i]
            if (!(c in per)) continue
            printf "%-32s %8.1f instructions per call, %.2fx the exported trivial call\n", \
                c, per[c], per[c] / trivial
        }
    }'
