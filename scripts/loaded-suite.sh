#!/usr/bin/env bash
# Runs a preset's test suite again and again while stress-ng keeps every core
# of the machine busy, to find tests that depend on timing. Prints how many
# runs passed and the tests that failed.
#   scripts/loaded-suite.sh [RUNS] [PRESET]      (defaults: 5, default)
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
runs=${1:-5}
preset=${2:-default}
cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" || exit 1

stress-ng --cpu "$(nproc)" --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null' EXIT

passed=0
log=$(mktemp)
for ((i = 1; i <= runs; i++)); do
  if ctest --preset "$preset" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "run $i: passed"
  else
    echo "run $i: FAILED"
    grep -E '^\s+[0-9]+ - ' "$log"
  fi
done
rm -f "$log"
echo "loaded runs: $passed of $runs passed ($preset)"
[ "$passed" -eq "$runs" ]
