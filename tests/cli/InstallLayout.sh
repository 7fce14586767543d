#!/usr/bin/env bash
# Installs brenlow (and the driver it loads) into a scratch prefix: the program
# with its man page and bash completion, the program running from there on the
# installed driver.
#   InstallLayout.sh <cmake> <build dir> <scratch dir> <bindir> <mandir> <datadir> <version>
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
cmake=$1
build=$2
scratch=$3
bindir=$4
mandir=$5
datadir=$6
version=$7

prefix=$scratch/prefix
rm -rf "$scratch"
mkdir -p "$scratch"
for part in kestly cli docs/man; do
    "$cmake" --install "$build/$part" --prefix "$prefix" >>"$scratch/install.log" 2>&1 || {
        cat "$scratch/install.log"
        echo "FAIL: cmake --install $build/$part"
        exit 1
    }
done

check "$bindir/brenlow is installed" test -x "$prefix/$bindir/brenlow"
check "$mandir/man1/brenlow.1 is installed" test -f "$prefix/$mandir/man1/brenlow.1"
check "bash completion is installed" test -f "$prefix/$datadir/bash-completion/completions/brenlow"
shown=$(env -u LD_LIBRARY_PATH "$prefix/$bindir/brenlow" --version)
check "the installed brenlow runs ($shown)" test "$shown" = "brenlow $version"
cards=$(env -u LD_LIBRARY_PATH KESTLY_SIM_PRIVATE=1 "$prefix/$bindir/brenlow" cards)
check "the installed brenlow finds the installed driver" test "${cards%%$'\n'*}" = "[0] Brenlow simulated card 0 [0C60]"
# The man page renders without warnings and names every option of the help.
man=$prefix/$mandir/man1/brenlow.1
check "the man page renders without warnings" test -z "$(groff -man -ww -z "$man" 2>&1)"
text=$(groff -man -Tutf8 "$man" 2>/dev/null | sed 's/.\x08//g')
for command in "" cards measure read write pulse; do
    # shellcheck disable=SC2086
    for option in $(env -u LD_LIBRARY_PATH "$prefix/$bindir/brenlow" $command --help |
        grep -o -- '--[a-z]*' | sort -u); do
        grep -q -- "$option" <<<"$text" || fail "the man page names ${command:-brenlow} $option"
    done
done
# The completion loads into bash and completes the commands.
words=$(bash -c 'source "$1"; COMP_WORDS=(brenlow m); COMP_CWORD=1; _brenlow; echo "${COMPREPLY[*]}"' _ \
    "$prefix/$datadir/bash-completion/completions/brenlow")
check "bash completes 'brenlow m' to measure (got '$words')" test "$words" = measure
# --card, which may follow the command, is offered after each.
for line in "cards --ca" "measure --ca" "read mem 0 --ca" "write io 3 80 --ca" "pulse --ca"; do
    words=$(bash -c 'source "$1"; shift; COMP_WORDS=(brenlow "$@"); COMP_CWORD=$#; _brenlow
                     echo "${COMPREPLY[*]}"' _ "$prefix/$datadir/bash-completion/completions/brenlow" $line)
    check "bash completes 'brenlow $line' to --card (got '$words')" test "$words" = --card
done
finish
