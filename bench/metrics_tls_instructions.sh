#!/usr/bin/env bash
# A scrape of brenlow serve --metrics over TLS beside its floor, a GnuTLS
# server that sweeps the same lines with their texts and answers the same
# bytes: on a new connection each (the handshake included) and on one kept
# open as Prometheus keeps it; and the kept scrape behind basic
# authentication, against the same floor. Wall times from metrics_bench (the
# median of nine repetitions, interleaved at random so that a change of the
# machine's load falls on both), and instructions under callgrind, which
# other work on the machine does not disturb: every thread of the process
# (client, HTTP side, loop, or the floor's server) over each measured loop
# (bench/CountedLoop.h), the longest run of each case. Then the resident
# memory before and after 10^4 TLS scrapes.
#   bench/metrics_tls_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
bench=$build/bench/metrics_bench
source "$(dirname "$0")/callgrind.sh"
cases='BM_ScrapeTls(Floor|Authenticated)?/'

"$bench" --benchmark_filter="$cases" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    sed -n 's/^"BM_ScrapeTls\([A-Za-z]*\)\/kept:\([01]\)\/real_time_median",[^,]*,\([0-9.e+]*\),.*/tls_\1 \2 \3/p' |
    sed 's/^tls_ /tls_scrape /; s/^tls_Floor/tls_floor/; s/^tls_Authenticated/tls_authenticated/' \
        >"$out/wall"

callgrind_run "$bench" --benchmark_filter="$cases" --benchmark_min_time=0.2
# "<case> <kept> <instructions per scrape>" of the longest run of each case.
callgrind_longest | awk '{ split($1, c, "/"); print c[1], c[2], $3 / $2 }' >"$out/instructions"

awk '
    FILENAME ~ /wall$/ { wall[$1 " " $2] = $3; next }
    { instructions[$1 " " $2] = $3 }
    END {
        printf "%-26s %12s %12s %7s   %14s %14s %7s\n", "case", "ns", "floor ns", "ratio",
            "instructions", "floor instr", "ratio"
        row("new connection each", "tls_scrape 0", "tls_floor 0")
        row("one connection kept", "tls_scrape 1", "tls_floor 1")
        row("kept, basic authentication", "tls_authenticated 1", "tls_floor 1")
    }
    function row(label, scrape, floor) {
        printf "%-26s %12.0f %12.0f %6.2fx   %14.0f %14.0f %6.2fx\n", label, wall[scrape], \
            wall[floor], wall[scrape] / wall[floor], instructions[scrape], instructions[floor], \
            instructions[scrape] / instructions[floor]
    }' "$out/wall" "$out/instructions"

echo
"$bench" --benchmark_filter=ScrapesMemoryTls --benchmark_format=csv 2>/dev/null |
    sed -n 's/^"BM_ScrapesMemoryTls\/scrapes:\([0-9]*\)\/[^"]*",.*,\([0-9]*\),\([0-9]*\),[0-9]*$/\1 \3 \2/p' |
    awk '{ printf "%6d TLS scrapes: resident %d KiB before, %d KiB after\n", $1, $2, $3 }'
