#!/usr/bin/env bash
# What the packages give the desktop and the manual, checked in the unpacked
# root: for each program, one desktop entry (Exec the program) whose
# reverse-DNS id also names its AppStream metainfo and its icon, both valid
# by desktop-file-validate and appstreamcli; and a manual page for every
# program in /usr/bin that man renders without a warning.
#   DesktopFilesTest.sh <scratch dir of BuildPackages.sh> <tool> [tool ...]
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
scratch=$1
shift
tools=("$@")
root=$scratch/root
share=$root/usr/share

# The value of key <key> in desktop entry <file>.
entry_value() { sed -n "s/^$2=//p" "$1"; }

for tool in "${tools[@]}"; do
    mapfile -t entries < <(grep -lx "Exec=$tool" "$share"/applications/*.desktop)
    if [ ${#entries[@]} -ne 1 ]; then
        fail "$tool has one desktop entry (has ${#entries[@]})"
        continue
    fi
    entry=${entries[0]}
    id=$(basename "$entry" .desktop)
    ok "$tool has the desktop entry $id.desktop"
    check "$id.desktop passes desktop-file-validate" desktop-file-validate "$entry"
    check "$id.desktop has the icon $id" test "$(entry_value "$entry" Icon)" = "$id"
    check "the icon $id.svg is installed" test -f "$share/icons/hicolor/scalable/apps/$id.svg"
    check "$id.desktop has Keywords" test -n "$(entry_value "$entry" Keywords)"
    check "$id.desktop has a StartupWMClass" test -n "$(entry_value "$entry" StartupWMClass)"

    metainfo=$share/metainfo/$id.metainfo.xml
    if [ -f "$metainfo" ]; then
        check "$id.metainfo.xml passes appstreamcli validate" \
            appstreamcli validate --no-net "$metainfo"
        check "$id.metainfo.xml has the id $id" grep -q "<id>$id</id>" "$metainfo"
        check "$id.metainfo.xml launches $id.desktop" \
            grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
    else
        fail "$id.metainfo.xml is installed"
    fi
done

for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    page=$share/man/man1/$name.1.gz
    if [ ! -f "$page" ]; then
        fail "$name has a manual page"
        continue
    fi
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man-$name.log")
    check "man -l renders $name(1) without a warning" test ! -s "$scratch/man-$name.log"
    check "$name(1) names the program" grep -q "^ *$name - " <<<"$rendered"
done
[ $failures -eq 0 ] || cat "$scratch"/man-*.log
finish
