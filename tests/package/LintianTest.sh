#!/usr/bin/env bash
# lintian on every package built: no errors, no warnings. Informational tags
# and the packages' overrides (each with its reason) are shown, so that every
# one is seen. (lintian's --show-overrides would count overridden warnings
# as failures.)
#   LintianTest.sh <scratch dir of BuildPackages.sh>
set -euo pipefail
scratch=$1
debs=("$scratch"/debs/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no packages in $scratch/debs"; exit 1; }
status=0
lintian --fail-on error,warning --display-info "${debs[@]}" || status=$?
for overrides in "$scratch"/root/usr/share/lintian/overrides/*; do
    [ -f "$overrides" ] || continue
    echo "--- overrides of $(basename "$overrides"):"
    cat "$overrides"
done
if [ $status -ne 0 ]; then
    echo "FAIL: lintian found errors or warnings (status $status)"
    exit 1
fi
echo "ok: lintian: no errors, no warnings on ${#debs[@]} packages"
