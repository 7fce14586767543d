#!/usr/bin/env bash
# The compiler keeps the layers: each library publishes only its own headers,
# so code built against one program's library cannot include another
# program's headers, nor a lower layer those of a higher one.
#   IncludeRootsTest.sh <c++ compiler> <flags dir>
# <flags dir>/<library>.rsp holds the include directories and definitions
# that code built against <library> gets.
set -uo pipefail
source "$(dirname "$0")/checks.sh"
compiler=${1:?usage: IncludeRootsTest.sh <c++ compiler> <flags dir>}
flags=${2:?usage: IncludeRootsTest.sh <c++ compiler> <flags dir>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# compile <library> <header>: whether a file that includes <header> compiles
# against <library>; the compiler's messages in $scratch/out.
compile() {
    printf '#include "%s"\n' "$2" >"$scratch/probe.cpp"
    "$compiler" -std=c++20 -fPIC -fsyntax-only "@$flags/$1.rsp" "$scratch/probe.cpp" \
        >"$scratch/out" 2>&1
}
# refused <library> <header>: the include fails because the header is not
# found, not for any other reason.
refused() {
    ! compile "$1" "$2" && grep -qF "$2: No such file or directory" "$scratch/out"
}

# Each row: a library, a header of its own, and headers it must not reach.
rows=(
    "vantrel_ui vantrel/ui/LinePanel.h ostrine/ui/OutputWindow.h ostrine/logic/FlashFade.h cli/logic/Run.h server/Serve.h"
    "vantrel_logic vantrel/logic/TrendHistory.h vantrel/ui/LinePanel.h widgets/ErrorBox.h ostrine/logic/FlashFade.h"
    "ostrine_ui ostrine/ui/OutputWindow.h vantrel/ui/LinePanel.h vantrel/logic/TrendHistory.h cli/logic/Run.h"
    "ostrine_logic ostrine/logic/FlashFade.h ostrine/ui/OutputWindow.h vantrel/logic/TrendHistory.h"
    "brenlow_cli_logic cli/logic/Run.h vantrel/logic/TrendHistory.h ostrine/logic/FlashFade.h widgets/ErrorBox.h"
    "brenlow_server server/Serve.h cli/logic/Run.h vantrel/logic/TrendHistory.h ostrine/logic/FlashFade.h widgets/ErrorBox.h"
    "brenlow_scpi server/ScpiSession.h card/LineCounts.h kestly/kestly.h cli/logic/Run.h"
    "shared_records records/SampleFormats.h widgets/ErrorBox.h vantrel/logic/TrendHistory.h cli/logic/Run.h"
    "shared_card card/LineCounts.h records/Sample.h widgets/ErrorBox.h kestly/SimCard.h vantrel/logic/TrendHistory.h"
    "shared_core core/TextFormat.h card/LineCounts.h kestly/kestly.h"
)
for row in "${rows[@]}"; do
    read -r library own others <<<"$row"
    if compile "$library" "$own"; then
        ok "$library: includes $own"
    else
        fail "$library: includes $own"
        cat "$scratch/out"
    fi
    for header in $others; do
        if refused "$library" "$header"; then
            ok "$library: cannot include $header"
        else
            fail "$library: cannot include $header"
            cat "$scratch/out"
        fi
    done
done
finish
