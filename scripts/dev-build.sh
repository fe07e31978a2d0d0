#!/usr/bin/env bash
# Developer build: configures the given preset (default: "default") and builds
# the given targets, holding a machine-wide lock so that two builds never run
# at once on this two-core machine.
#   scripts/dev-build.sh [--preset NAME] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
if [ "${1:-}" = "--preset" ]; then preset=$2; shift 2; fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
exec flock /tmp/kvx-build.lock bash -c '
  cmake --preset "$0" >/dev/null && cmake --build --preset "$0" -j 2 "${@}"' "$preset" "${targets[@]}"
