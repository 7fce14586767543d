#!/usr/bin/env bash
# The programs stand side by side on the shared layers: no program's folder
# includes or links another program's code, the card and records layers know
# no Qt, only the JSON Lines writer uses the JSON library, and every card fact
# has one home in shared/card.
#   LayersTest.sh <source dir>
set -uo pipefail
source "$(dirname "$0")/checks.sh"
cd "${1:?usage: LayersTest.sh <source dir>}" || exit 1

# Each program's folder and the libraries it builds. The server is a program
# of its own that brenlow links for `brenlow serve`.
declare -A libraries=(
    [vantrel]="vantrel_logic vantrel_ui"
    [ostrine]="ostrine_logic ostrine_ui"
    [cli]="brenlow_cli_logic"
    [server]="brenlow_server brenlow_scpi"
)
# The one program that uses another, and the headers it may include of it:
# the command line runs the server through its public headers, and the server
# includes nothing of the command line (the pair's other way round below).
declare -A uses=([cli]=server)
declare -A public_headers=(
    [server]="server/Serve.h server/Endpoint.h server/LogPriority.h server/WebConfig.h")
for program in "${!libraries[@]}"; do
    for other in "${!libraries[@]}"; do
        [ "$program" = "$other" ] && continue
        if [ "${uses[$program]:-}" = "$other" ]; then
            included=$(grep -rhoE "#include \"$other/[^\"]*\"" "$program" | sort -u)
            hits=""
            for header in $(sed -E 's/#include "(.*)"/\1/' <<<"$included"); do
                [[ " ${public_headers[$other]} " == *" $header "* ]] || hits+="$header "
            done
            check "$program includes $other only through ${public_headers[$other]}" \
                test -z "$hits"
            continue
        fi
        hits=$(grep -rlE "#include \"$other/" "$program")
        check "$program includes nothing of $other" test -z "$hits"
        for library in ${libraries[$other]}; do
            hits=$(grep -rlwE "$library" "$program" --include=CMakeLists.txt)
            check "$program links nothing of $library" test -z "$hits"
        done
    done
done
# The SCPI engine (brenlow_scpi) includes nothing of what the server builds
# on it for the card (brenlow_server): the card's commands are a table the
# engine is handed. Each library's files are the sources its CMake list names.
sources_of() {
    sed -n "/^add_library($1 /,/)/p" server/CMakeLists.txt | grep -oE '[A-Za-z]+\.cpp' |
        sed 's/\.cpp$//'
}
card_side=$(sources_of brenlow_server | paste -sd'|')
engine_files=$(for name in $(sources_of brenlow_scpi); do ls server/"$name".{h,cpp} 2>/dev/null; done)
check "the SCPI engine and the card's side are both listed" test -n "$card_side" -a -n "$engine_files"
hits=$(grep -lE "#include \"server/($card_side)\.h\"" $engine_files)
check "the SCPI engine includes nothing of the card's server" test -z "$hits"

# The shared layers never reach up into a program.
hits=$(grep -rlE '#include "(vantrel|ostrine|cli|server)/' shared kestly)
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
        vantrel ostrine cli server shared/core shared/records shared/widgets)
    check "card fact /$fact/ only in shared/card" test -z "$hits"
done
finish
