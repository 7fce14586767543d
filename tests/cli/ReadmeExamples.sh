#!/bin/bash
# The README's examples of brenlow's own commands are the program's real
# output, as the manual page's are: every console block whose commands are
# all brenlow's (but serve, which the server tests run) or cat is handed to
# ManualExamples.sh in the page's no-fill form.
#
#   ReadmeExamples.sh <brenlow> <README> <scratch folder>
set -euo pipefail
brenlow=$1
readme=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
awk '/^```console$/ { block = ""; inside = 1; runnable = 1; next }
     /^```$/ && inside {
         if (runnable && block != "") printf ".nf\n%s.fi\n", block
         inside = 0; next
     }
     inside {
         if ($0 ~ /^\$ / && ($0 !~ /^\$ (brenlow|cat) / || $0 ~ /^\$ brenlow serve/)) runnable = 0
         block = block $0 "\n"
     }' "$readme" >"$scratch/examples.roff"
grep -q '^\$ brenlow check' "$scratch/examples.roff"
exec bash "$(dirname "$0")/ManualExamples.sh" "$brenlow" "$scratch/examples.roff" "$scratch/run"
