# shellcheck shell=bash
# Callgrind for the bench/*_instructions.sh scripts, which source this file:
# a scratch folder $out, removed on exit; a benchmark program run under
# callgrind; and its dumps read back. Each measured loop (bench/CountedLoop.h)
# starts the counts afresh and dumps them at its end under its case's name,
# so that each dump file holds one run of one case.

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Total instructions of one callgrind output file.
callgrind_total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1" | head -n 1; }

# The program and its arguments under callgrind, counting only the measured
# loops; the program's output is dropped, valgrind's kept in $out/bench.log.
callgrind_run() {
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/bench.%p" "$@" \
        >/dev/null 2>"$out/bench.log"
}

# "<name> <instructions>" of each dump of callgrind_run, named as its loop.
callgrind_dumps() {
    local file name
    for file in "$out"/bench.*; do
        name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$file")
        [ -n "$name" ] || continue
        echo "$name $(callgrind_total "$file")"
    done
}

# "<case> <iterations> <instructions>" of the longest run of each case, from
# dumps named "<case>/<iterations>".
callgrind_longest() {
    local name total
    callgrind_dumps | while read -r name total; do
        echo "${name%/*} ${name##*/} $total"
    done | sort -k1,1 -k2,2n | awk '{ longest[$1] = $0 } END { for (c in longest) print longest[c] }'
}
