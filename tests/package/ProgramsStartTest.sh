#!/usr/bin/env bash
# Starts each program of the unpacked packages under Xvfb and waits for its
# main window. The programs have no RUNPATH; the simulated driver of the
# package is named by LD_LIBRARY_PATH, where the installed system's linker
# would find it through the alternative.
#   ProgramsStartTest.sh <scratch dir of BuildPackages.sh> <tool> [tool ...]
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
scratch=$1
shift
tools=("$@")
root=$scratch/root
driver_dir=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kestly-sim
logs=$scratch/start
rm -rf "$logs"
mkdir -p "$logs"

xvfb_pid=
program_pid=
cleanup() {
    local pid
    for pid in $program_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

# A private X server on a display it finds free, reported once it accepts
# clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$logs/display" \
    2>"$logs/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$logs/display" ] && break
    sleep 0.1
done
display=$(head -n 1 "$logs/display" 2>/dev/null || true)
if [ -z "$display" ]; then
    cat "$logs/xvfb.log"
    echo "FAIL: Xvfb reported no display"
    exit 1
fi
export DISPLAY=:$display
unset QT_QPA_PLATFORM

title_of() {
    case $1 in
    vantrel) echo "Brenlow Phase 2 Eng Test" ;;
    ostrine) echo "Pulse Train Test" ;;
    esac
}

# Starts one program on a private simulated card and waits for its main
# window to be shown; stops it again by its process id.
for tool in "${tools[@]}"; do
    program=$root/usr/bin/$tool
    title=$(title_of "$tool")
    env LD_LIBRARY_PATH="$driver_dir" KESTLY_SIM_PRIVATE=1 "$program" >"$logs/$tool.log" 2>&1 &
    pid=$!
    program_pid=$pid
    shown=0
    for _ in $(seq 1 150); do
        if xdotool search --onlyvisible --pid "$pid" --name "$title" >/dev/null 2>&1; then
            shown=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ "$shown" = 1 ] && kill -0 "$pid" 2>/dev/null; then
        ok "/usr/bin/$tool shows \"$title\""
        # The window is tied to its menu entry: its class is the entry's
        # StartupWMClass, and it carries an icon.
        entry=$(ls "$root"/usr/share/applications/*."${tool^}".desktop)
        wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
        window=$(xdotool search --onlyvisible --pid "$pid" --name "$title" | head -n 1)
        classes=$(xprop -id "$window" WM_CLASS)
        if [[ "$classes" == *"\"$wmclass\""* ]]; then
            ok "$tool's window class $classes names $wmclass"
        else
            fail "$tool's window class is $classes, its entry says $wmclass"
        fi
        if xprop -id "$window" _NET_WM_ICON | grep -q 'Icon ('; then
            ok "$tool's window has an icon"
        else
            fail "$tool's window has no icon"
        fi
    else
        fail "/usr/bin/$tool did not show \"$title\""
        cat "$logs/$tool.log"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    program_pid=
done
finish
