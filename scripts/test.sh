#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the default build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, and the concurrency
# tests under ThreadSanitizer. Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

passed=0
failed=0
status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

run_suite() {
  local preset=$1
  echo "==> $preset: configure and build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset"; then
    echo "==> $preset: build FAILED"
    status=1
    failed=$((failed + 1))
    return
  fi
  echo "==> $preset: test"
  ctest --preset "$preset" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
  fi
  [ "$rc" -eq 0 ] || status=1
}

run_suite default
run_suite asan
run_suite tsan

echo
echo "suites: $passed passed, $failed failed"
exit $status
