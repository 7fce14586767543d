#!/usr/bin/env bash
# The programs stand side by side on the shared layers: no program's folder
# includes or links another program's code, the card and records layers know
# no Qt, only the JSON Lines writer uses the JSON library, and every card fact
# has one home in shared/card.
#   LayersTest.sh <source dir>
set -uo pipefail
source "$(dirname "$0")/checks.sh"
cd "${1:?usage: LayersTest.sh <source dir>}" || exit 1

# Each program's folder and the libraries it builds.
declare -A libraries=(
    [vantrel]="vantrel_logic vantrel_ui"
    [ostrine]="ostrine_logic ostrine_ui"
    [cli]="brenlow_cli_logic brenlow_server"
)
for program in "${!libraries[@]}"; do
    for other in "${!libraries[@]}"; do
        [ "$program" = "$other" ] && continue
        hits=$(grep -rlE "#include \"$other/" "$program")
        check "$program includes nothing of $other" test -z "$hits"
        for library in ${libraries[$other]}; do
            hits=$(grep -rlwE "$library" "$program" --include=CMakeLists.txt)
            check "$program links nothing of $library" test -z "$hits"
        done
    done
done
# The shared layers never reach up into a program.
hits=$(grep -rlE '#include "(vantrel|ostrine|cli)/' shared kestly)
check "shared and kestly include no program" test -z "$hits"
hits=$(grep -rlE '#include <Q' shared/card shared/core shared/records)
check "card, core and records layers are plain C++" test -z "$hits"
# The JSON library stays behind the JSON Lines writer.
hits=$(grep -rl 'nlohmann' shared --include='*.cpp' --include='*.h' |
    grep -vx 'shared/records/JsonLinesWriter.cpp')
check "only the JSON Lines writer of shared uses the JSON library" test -z "$hits"

# One home for each card fact: the clock and its tick, the pulse step, port
# letters, pin pairs' names and the query failure text appear nowhere else.
facts=(
    "8e-9" "0\\.008" "125'000'000" "125e6" "8e-6"
    "'A' \\+ [a-z]*[Ll]ine"
    "Querying Card"
    "C4 & C5|C6 & C7"
)
for fact in "${facts[@]}"; do
    hits=$(grep -rlE --include='*.cpp' --include='*.h' -e "$fact" \
        vantrel ostrine cli shared/core shared/records shared/widgets)
    check "card fact /$fact/ only in shared/card" test -z "$hits"
done
finish
