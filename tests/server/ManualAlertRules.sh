#!/bin/bash
# The alert rules of brenlow(1) are rules Prometheus loads, and they fire as
# the page says: the no-fill block that starts with "groups:" is taken from
# the page as a terminal shows it, checked with promtool, and run against the
# series of a line that loses its signal (alerts/ManualRulesTest.yml).
#   ManualAlertRules.sh <page source> <test dir> <scratch folder>
set -euo pipefail
page=$1
tests=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
sed -n '/^groups:$/,/^\.fi$/p' "$page" | sed -e '$d' -e 's/\\-/-/g' >"$scratch/rules.yml"
grep -q 'brenlow_line_signal' "$scratch/rules.yml"
cp "$tests/alerts/ManualRulesTest.yml" "$scratch/"
cd "$scratch"
promtool check rules rules.yml
promtool test rules ManualRulesTest.yml
