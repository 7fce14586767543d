#!/usr/bin/env bash
# lintian on every package built: no errors, no warnings. Informational tags
# and overrides are shown, so that each is seen and kept only with a reason.
#   LintianTest.sh <scratch dir of BuildPackages.sh>
set -euo pipefail
scratch=$1
debs=("$scratch"/debs/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no packages in $scratch/debs"; exit 1; }
status=0
lintian --fail-on error,warning --display-info --show-overrides "${debs[@]}" || status=$?
if [ $status -ne 0 ]; then
    echo "FAIL: lintian found errors or warnings (status $status)"
    exit 1
fi
echo "ok: lintian: no errors, no warnings on ${#debs[@]} packages"
