#!/usr/bin/env bash
# Instructions per tick of the 24 trend windows' hand-drawn plots on the
# hour's span under callgrind, which other work on the machine does not
# disturb: the plots with their grids staggered (they move on different
# ticks) and aligned, each beside their floor from the same run, a bare strip
# chart beside the same statistics labels set to the same texts. Every case of
# vantrel_trend_bench dumps its counts once per run as "<case>/<ticks>"; the
# longest run of each case is reported.
#   bench/vantrel_trend_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/callgrind.sh"

callgrind_run "$build/bench/vantrel_trend_bench" \
    --benchmark_filter='BM_TrendWindows(OwnPlot|StripChartFloor)'

callgrind_longest | awk '
    { per[$1] = $3 / $2 }
    END {
        floor = per["strip_chart_floor"]
        printf "%-34s %10.0f instructions per tick\n", "strip_chart_floor (floor)", floor
        n = split("own_plot_staggered own_plot_aligned", order, " ")
        for (i = 1; i <= n; ++i) {
            c = order[i]
            if (c in per) printf "%-34s %10.0f instructions per tick, %.3fx the floor\n", \
                c, per[c], per[c] / floor
        }
    }'
