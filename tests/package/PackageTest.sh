#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and starts each
# program from there under Xvfb: the package must carry the programs, the
# simulated driver beside them, the header and the desktop entries, and the
# programs must find their driver inside the package.
#   PackageTest.sh <cpack> <build dir> <scratch dir> <tool> [tool ...]
set -euo pipefail

cpack=$1
build=$2
scratch=$3
shift 3
tools=("$@")
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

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

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$scratch"/out/*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no package in $scratch/out"; exit 1; }
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root

expect_file() {
    if [ -e "$root/$1" ]; then echo "ok: /$1"; else fail "/$1 missing from the package"; fi
}
expect_file usr/lib/libkestly.so.1
expect_file usr/include/kestly.h
for tool in "${tools[@]}"; do
    expect_file "usr/bin/$tool"
    expect_file "usr/share/applications/$tool.desktop"
    expect_file "usr/share/icons/hicolor/scalable/apps/$tool.svg"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
case "$depends" in
*libqt6widgets6*) echo "ok: depends on Qt widgets" ;;
*) fail "the package does not depend on Qt's widgets library" ;;
esac

# A private X server on a display it finds free, reported once it accepts
# clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" \
    2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
display=$(head -n 1 "$scratch/display" 2>/dev/null || true)
if [ -z "$display" ]; then
    cat "$scratch/xvfb.log"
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

# Starts one program from the unpacked root on a private simulated card and
# waits for its main window to be shown; stops it again by its process id.
for tool in "${tools[@]}"; do
    program=$root/usr/bin/$tool
    title=$(title_of "$tool")
    env -u LD_LIBRARY_PATH KESTLY_SIM_PRIVATE=1 "$program" >"$scratch/$tool.log" 2>&1 &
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
        echo "ok: /usr/bin/$tool shows \"$title\""
    else
        fail "/usr/bin/$tool did not show \"$title\""
        cat "$scratch/$tool.log"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    program_pid=
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
