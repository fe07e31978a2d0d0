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
# With ccache installed, clones of the repository under one directory share
# their compiled objects (paths are hashed relative to that directory).
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
exec flock /tmp/kvx-build.lock bash -c '
  preset=$1; shift; n=$1; shift
  cmake --preset "$preset" "${@:1:$n}" >/dev/null && cmake --build --preset "$preset" -j 2 "${@:$((n+1))}"' \
  _ "$preset" "${#launcher[@]}" "${launcher[@]}" "${targets[@]}"
