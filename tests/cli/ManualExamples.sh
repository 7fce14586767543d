#!/bin/bash
# The examples in brenlow(1) are the program's real output: every "$ " line
# in a no-fill block of the page is run, in the page's order, on the
# simulated cards shared through a runtime directory of the test's own, after
# `brenlow pulse`, and what it prints on stdout and stderr must be the lines
# that follow it, up to the next "$" line or the block's end. Times, which
# differ from run to run, are compared as their shape.
#
#   ManualExamples.sh <brenlow> <page source> <scratch folder>
set -u
brenlow=$(readlink -f "$1")
page=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/runtime"
chmod 700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime KESTLY_SIM_PRIVATE=0 LC_ALL=C.UTF-8
export PATH=$(dirname "$brenlow"):$PATH
failures=0
examples=0

# The roff escapes the page's examples use, as the terminal shows them.
plain() {
    sed -e 's/\\(+-/±/g' -e 's/\\(mc/µ/g' -e 's/\\-/-/g' -e 's/\\&//g' -e 's/\\e/\\/g' \
        -e 's/\\(dq/"/g'
}

# Times as their shape: ISO 8601 stamps and jsonl's seconds since the start.
shape() {
    sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z/<time>/g' \
        -e 's/"t":[0-9.e-]+/"t":<seconds>/g' -e 's/\r$//'
}

run_example() {
    local command=$1 expected=$2 actual
    examples=$((examples + 1))
    # A file the page shows with cat, such as a limits file, is the one its
    # later examples read: made from the lines shown when it is not there.
    if [[ $command =~ ^cat\ ([A-Za-z0-9._-]+)$ && ! -e "$scratch/${BASH_REMATCH[1]}" ]]; then
        printf '%s\n' "$expected" > "$scratch/${BASH_REMATCH[1]}"
    fi
    actual=$(cd "$scratch" && bash -c "$command" 2>&1 | shape)
    if [[ "$actual" == "$(shape <<<"$expected")" ]]; then
        echo "ok: $command"
    else
        echo "FAIL: $command"
        diff <(shape <<<"$expected") <(echo "$actual")
        failures=$((failures + 1))
    fi
}

# The cards start afresh, saying so on stderr, before the first example; the
# examples show them after `brenlow pulse` (Ostrine's starting settings).
"$brenlow" pulse > /dev/null 2>&1

command="" expected="" in_block=0 continued=0
while IFS= read -r line; do
    case $line in
    .nf) in_block=1 ;;
    .fi)
        [[ -n "$command" ]] && run_example "$command" "$expected"
        command="" expected="" in_block=0
        ;;
    *)
        ((in_block)) || continue
        if ((continued)); then
            command+=$'\n'$line
        elif [[ $line == '$ '* ]]; then
            [[ -n "$command" ]] && run_example "$command" "$expected"
            command=${line#'$ '} expected=""
        elif [[ -n "$command" ]]; then
            expected+=${expected:+$'\n'}$line
        fi
        # A command continued on the next line ends in a backslash.
        [[ -n "$command" && -z "$expected" && $line == *'\' ]] && continued=1 || continued=0
        ;;
    esac
done < <(plain < "$page")

echo "$examples examples"
((examples > 0 && failures == 0))
