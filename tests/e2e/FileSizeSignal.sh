#!/bin/bash
# Vantrel and Ostrine as started: each ignores SIGXFSZ from the start of
# main, so that a file size limit fails a recording's or a saved log's write
# (the recording tests cover that) instead of ending the program. The
# process's ignored signals are read from /proc while its window is up.
#   FileSizeSignal.sh <vantrel> <ostrine> <scratch folder>
set -u
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/runtime"
chmod 700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime KESTLY_SIM_PRIVATE=1 QT_QPA_PLATFORM=offscreen
failures=0
# SIGXFSZ is signal 25: bit 24 of the mask.
mask=$((1 << 24))
for program in "$1" "$2"; do
    "$program" >"$scratch/$(basename "$program").log" 2>&1 &
    pid=$!
    ignored=0
    for _ in $(seq 100); do
        sigign=$(sed -n 's/^SigIgn:\t//p' "/proc/$pid/status" 2>/dev/null)
        if [[ -n $sigign ]] && (((16#$sigign & mask) != 0)); then
            ignored=1
            break
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if ((ignored)); then
        echo "ok: $(basename "$program") ignores SIGXFSZ"
    else
        echo "FAIL: $(basename "$program") does not ignore SIGXFSZ (SigIgn ${sigign:-unread})"
        failures=$((failures + 1))
    fi
done
((failures == 0))
