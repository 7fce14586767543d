#!/usr/bin/env bash
# Instructions per poll of Vantrel's measurement window under callgrind,
# which other work on the machine does not disturb: the poll with 100 limit
# rules on the 24 lines judged (the limits window closed or shown, all rules
# kept or ten failing), each beside the same poll without limits from the
# same run: the steady poll painted, and the poll in which every reading
# changes. Every case of vantrel_bench dumps its counts once per run as
# "<case>/<iterations>"; the longest run of each case is reported.
#   bench/vantrel_instructions.sh [build dir]   (default: build)
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/callgrind.sh"

callgrind_run "$build/bench/vantrel_bench" --benchmark_min_time=0.05 \
    --benchmark_filter='BM_VantrelPoll(UnchangedPainted|UnchangedLimits|AllChanged)'

callgrind_longest | awk '
    { per[$1] = $3 / $2 }
    END {
        steady = per["poll_unchanged_painted"]; changing = per["poll_all_changed"]
        printf "%-44s %10.0f instructions per poll\n", "poll_unchanged_painted (floor)", steady
        n = split("poll_unchanged_limits_closed_failing0 poll_unchanged_limits_closed_failing10 " \
                  "poll_unchanged_limits_shown_failing0 poll_unchanged_limits_shown_failing10", \
                  order, " ")
        for (i = 1; i <= n; ++i) {
            c = order[i]
            if (c in per) printf "%-44s %10.0f instructions per poll, %.3fx the floor\n", \
                c, per[c], per[c] / steady
        }
        printf "%-44s %10.0f instructions per poll\n", "poll_all_changed (floor)", changing
        n = split("poll_all_changed_limits_closed poll_all_changed_limits_shown", order, " ")
        for (i = 1; i <= n; ++i) {
            c = order[i]
            if (c in per) printf "%-44s %10.0f instructions per poll, %.3fx the floor\n", \
                c, per[c], per[c] / changing
        }
    }'
