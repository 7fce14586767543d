#!/usr/bin/env bash
# Both tools on one shared simulated card. Vantrel's window logic first reads
# card 0 as it starts (line 20: 1 Hz; line 21: 50.00%). Then the real Ostrine
# runs under Xvfb, and Enter on its window presses the default button,
# "Update Motor Control", at its starting settings; Vantrel's window logic
# then reads line 20 at 100 KHz and line 21, the direction line, held low.
# Everything runs in a runtime directory of its own, removed at the end with
# the state files, and every process started here is ended by its id.
#   OstrineToVantrel.sh <ostrine program> <Vantrel reading check> <scratch dir>
set -euo pipefail
ostrine=$1
check=$2
scratch=$3

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is not installed (scripts/setup installs it)"
        exit 1
    fi
done

pids=()
# Newest first, so that Ostrine ends before its display does.
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$scratch/runtime"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$scratch"/*.log; do
        [ -s "$log" ] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/runtime"
chmod 0700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime
unset KESTLY_SIM_PRIVATE KESTLY_SIM_CARDS KESTLY_SIM_FAIL_QUERY KESTLY_SIM_WRITE_STATUS \
    KESTLY_SIM_MAPPING_STATUS KESTLY_SIM_FAIL_COUNT
# The readings' decimal separator is the locale's.
export LC_ALL=C.UTF-8

# The card as it starts; this also makes the state files.
E2E_LINE20_FREQUENCY="1 Hz" E2E_LINE21_DUTY="50.00%" QT_QPA_PLATFORM=offscreen \
    "$check" >"$scratch/check-before.log" 2>&1 || fail "Vantrel before the update"
echo "ok: Vantrel reads line 20 at 1 Hz, line 21 at 50.00% on the card as it starts"

# Xvfb on a display it finds free, which it reports once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" \
    2>"$scratch/xvfb.log" &
pids+=("$!")
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
display=$(head -n 1 "$scratch/display" 2>/dev/null || true)
[ -n "$display" ] || fail "Xvfb reported no display"
export DISPLAY=:$display

# Under AddressSanitizer: libxkbcommon-x11, which the xcb platform loads, hands
# strndup a name that is not zero-terminated, which strndup allows but the
# strict string checks of the test environment flag.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0" QT_QPA_PLATFORM=xcb \
    "$ostrine" >"$scratch/ostrine.log" 2>&1 &
pids+=("$!")
ostrine_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pulse Train Test$' | head -n 1) ||
    true
[ -n "$window" ] || fail "no Ostrine window within 20 s"
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus Ostrine's window"
timeout 10 xdotool key --clearmodifiers Return || fail "xdotool could not press Enter"
echo "ok: Enter pressed on Ostrine's window $window"

E2E_LINE20_FREQUENCY="100 KHz" E2E_LINE21_DUTY="- -" QT_QPA_PLATFORM=offscreen \
    "$check" >"$scratch/check-after.log" 2>&1 || fail "Vantrel after the update"
echo "ok: Vantrel reads line 20 at 100 KHz, line 21 held low after the update"

kill -0 "$ostrine_pid" 2>/dev/null || fail "Ostrine is no longer running"
