#!/usr/bin/env bash
# A scrape of brenlow serve --metrics for 1, 2 and 4 cards, each beside its
# floor (the same sweep of the cards' lines with their texts, its bytes
# echoed over loopback): wall times from metrics_bench as it runs (the median
# of nine repetitions, the scrapes' and the floors' interleaved at random so
# that a change of the machine's load falls on both), and instructions under
# callgrind, which other work on the machine does not disturb; then the
# resident memory before and after 10^4 scrapes. Callgrind counts every thread of the process
# (the client, the HTTP side, the loop or the floor's server) from the start
# to the end of each measured loop (bench/CountedLoop.h); the longest run of
# each case is reported.
#   bench/metrics_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
bench=$build/bench/metrics_bench
source "$(dirname "$0")/callgrind.sh"
cases='BM_Scrape(Floor)?/'

"$bench" --benchmark_filter="$cases" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    sed -n 's/^"\(BM_[A-Za-z]*\)\/cards:\([0-9]*\)\/real_time_median",[^,]*,\([0-9.e+]*\),.*/\1 \2 \3/p' \
        >"$out/wall"

callgrind_run "$bench" --benchmark_filter="$cases" --benchmark_min_time=0.2
# "<case> <cards> <instructions per scrape>" of the longest run of each case.
callgrind_longest | awk '{ split($1, c, "/"); print c[1], c[2], $3 / $2 }' >"$out/instructions"

awk '
    FILENAME ~ /wall$/ { wall[($1 == "BM_Scrape" ? "scrape" : "scrape_floor") " " $2] = $3; next }
    { instructions[$1 " " $2] = $3 }
    END {
        printf "%-7s %12s %12s %7s   %14s %14s %7s\n", "cards", "scrape ns", "floor ns", "ratio",
            "scrape instr", "floor instr", "ratio"
        n = split("1 2 4", counts, " ")
        for (i = 1; i <= n; ++i) {
            c = counts[i]
            ws = wall["scrape " c]; wf = wall["scrape_floor " c]
            is = instructions["scrape " c]; inf = instructions["scrape_floor " c]
            printf "%-7s %12.0f %12.0f %6.2fx   %14.0f %14.0f %6.2fx\n", c, ws, wf, ws / wf, is, inf, \
                is / inf
        }
    }' "$out/wall" "$out/instructions"

echo
"$bench" --benchmark_filter=ScrapesMemory --benchmark_format=csv 2>/dev/null |
    sed -n 's/^"BM_ScrapesMemory\/cards:\([0-9]*\)\/scrapes:\([0-9]*\)\/[^"]*",.*,\([0-9]*\),\([0-9]*\),[0-9]*$/\1 \2 \4 \3/p' |
    awk '{ printf "%s cards, %6d scrapes: resident %d KiB before, %d KiB after\n", $1, $2, $3, $4 }'
