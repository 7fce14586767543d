#!/usr/bin/env bash
# Start-up of Vantrel and Ostrine, with their identity and window icon as the
# programs set them, to the first paint of their window, each beside a window
# of the same size showing one line of text (the floor of any window that
# shows text), on an X display (Xvfb with a session bus of its own) and on the
# offscreen platform:
#  - instructions to the first paint under callgrind (the probes' "shown"
#    dump), which other work on the machine does not disturb;
#  - peak resident memory to the first paint (VmHWM, as the probes read it
#    where they dump their counts), the median of interleaved runs.
#   bench/startup_figures.sh [build dir] [memory runs]   (default: build 9)
# Needs Xvfb, dbus-run-session and valgrind.
set -euo pipefail
instructionRuns=${STARTUP_INSTRUCTION_RUNS:-3}
self=$(realpath "$0")
export KESTLY_SIM_PRIVATE=1

probes=(vantrel_startup vantrel_startup_one_label ostrine_startup_app ostrine_startup_text)
declare -A floorOf=([vantrel_startup]=vantrel_startup_one_label
                    [ostrine_startup_app]=ostrine_startup_text)
declare -A labelOf=([vantrel_startup]=Vantrel [ostrine_startup_app]=Ostrine)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Instructions of one probe to its first paint.
shownInstructions() {
    local probe=$1 platform=$2 out
    out=$(mktemp -d)
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" \
        "$build/bench/$probe" -platform "$platform" >/dev/null 2>&1
    grep -l '^desc: Trigger: Client Request: shown' "$out"/cg.* |
        xargs sed -n 's/^totals: *\([0-9]*\).*/\1/p' | head -n 1
    rm -rf "$out"
}

# Peak resident memory of one probe in KiB: the last number it prints.
peakKiB() {
    "$build/bench/$1" -platform "$2" 2>/dev/null | grep -o '[0-9]\+' | tail -n 1
}

measure() {
    local platform=$1 probe floor i
    declare -A instructions memory
    for ((i = 0; i < instructionRuns; ++i)); do
        for probe in "${probes[@]}"; do
            instructions[$probe]+="$(shownInstructions "$probe" "$platform") "
        done
    done
    for ((i = 0; i < runs; ++i)); do
        for probe in "${probes[@]}"; do
            memory[$probe]+="$(peakKiB "$probe" "$platform") "
        done
    done
    for probe in vantrel_startup ostrine_startup_app; do
        floor=${floorOf[$probe]}
        awk -v what="${labelOf[$probe]} ($platform)" \
            -v b="$(tr ' ' '\n' <<<"${instructions[$probe]}" | grep . | median)" \
            -v f="$(tr ' ' '\n' <<<"${instructions[$floor]}" | grep . | median)" \
            -v bm="$(tr ' ' '\n' <<<"${memory[$probe]}" | grep . | median)" \
            -v fm="$(tr ' ' '\n' <<<"${memory[$floor]}" | grep . | median)" \
            'BEGIN { printf "%-20s %11d instructions %.2fx the one-label window (%d), " \
                            "%6d KiB peak %.2fx (%d)\n", what, b, b / f, f, bm, bm / fm, fm }'
    done
}

if [ "${1:-}" = --measure ]; then
    build=$2 runs=$3
    measure "$4"
    exit
fi

build=$(realpath "${1:-build}")
runs=${2:-9}
measure offscreen
# A display and a session bus of their own, as a desktop session has them.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
read -r display <&3
DISPLAY=:$display dbus-run-session -- "$self" --measure "$build" "$runs" xcb
