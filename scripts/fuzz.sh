#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer) and runs every fuzz target for
# the given number of seconds each (default 60), one after the other,
# starting from its seed corpus. New inputs go to build/fuzz/corpus/<target>;
# a crash leaves its input in build/fuzz/findings/<target>.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work}
scripts/dev-build.sh --preset fuzz
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for dir in fuzz/*/; do
  target=$(sed -n 's/^kvx_add_fuzz(\([A-Za-z0-9_]*\).*/\1/p' "$dir/CMakeLists.txt" | head -1)
  [ -n "$target" ] || continue
  binary=build/fuzz/bin/$target
  [ -x "$binary" ] || binary=$(find build/fuzz -type f -name "$target" -perm -u+x | head -1)
  if [ -z "$binary" ]; then echo "fuzz.sh: $target was not built" >&2; status=1; continue; fi
  corpus=build/fuzz/corpus/$target findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== $target for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "$dir/corpus"; then
    echo "fuzz.sh: $target found a failure; inputs in $findings" >&2
    status=1
  fi
done
exit $status
