#!/usr/bin/env bash
# Every C and C++ source is as .clang-format lays it out.
#   FormattingTest.sh <source dir> <clang-format>
set -uo pipefail
cd "${1:?usage: FormattingTest.sh <source dir> <clang-format>}" || exit 1
format=${2:?usage: FormattingTest.sh <source dir> <clang-format>}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
else
    mapfile -t sources < <(find . -path ./build\* -prune -o -type f \
        \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
[ "${#sources[@]}" -gt 0 ] || { echo "FAIL: no sources found"; exit 1; }
"$format" --dry-run -Werror "${sources[@]}"
