#!/usr/bin/env bash
# Instructions per query of brenlow serve's connections under callgrind,
# which other work on the machine does not disturb: Connections/Throughput
# with 1, 2, 4 and 8 clients beside its floor from the same run, a bare
# one-thread server making the query's driver call and answering a reply of
# the same length. The counts take in the clients' threads as well as the
# server's, the same in both, so the difference is what the server adds. Each
# case dumps its counts once per run as "<kind>_<clients>/<iterations>"; the
# longest run of each case is reported.
#   bench/server_connections_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/callgrind.sh"
queries_per_client=1000

KESTLY_SIM_PRIVATE=1 callgrind_run "$build/bench/server_bench" \
    --benchmark_filter='^Connections/Throughput' --benchmark_min_time=0.05

callgrind_longest | awk -v per_client="$queries_per_client" '
    {
        split($1, parts, "_"); clients = parts[2]
        per[$1] = $3 / ($2 * clients * per_client)
    }
    END {
        n = split("1 2 4 8", counts, " ")
        for (i = 1; i <= n; ++i) {
            s = "server_" counts[i]; f = "floor_" counts[i]
            if (!(s in per) || !(f in per)) continue
            printf "clients %s: %8.0f instructions per query, floor %6.0f, %.2fx the floor\n", \
                counts[i], per[s], per[f], per[s] / per[f]
        }
    }'
