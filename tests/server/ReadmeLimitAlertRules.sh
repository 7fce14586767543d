#!/bin/bash
# The README's alert rules made from a limits file are rules Prometheus
# loads, and they keep a reading on a limit quiet and fire on one beside it
# or on a lost series, as the README says: the yaml block that holds the
# group "bench-7-limits" is taken from the README, checked with promtool and
# run against alerts/LimitRulesTest.yml.
#   ReadmeLimitAlertRules.sh <README> <test dir> <scratch folder>
set -euo pipefail
readme=$1
tests=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
awk '/^```yaml$/ { block = ""; inside = 1; next }
     /^```$/ && inside { if (block ~ /name: bench-7-limits/) printf "%s", block; inside = 0; next }
     inside { block = block $0 "\n" }' "$readme" >"$scratch/rules.yml"
grep -q 'alert: BrenlowLimitBroken' "$scratch/rules.yml"
cp "$tests/alerts/LimitRulesTest.yml" "$scratch/"
cd "$scratch"
promtool check rules rules.yml
promtool test rules LimitRulesTest.yml
