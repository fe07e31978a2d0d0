#!/usr/bin/env bash
# Sets everything up, builds the project and runs the demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/bin/kvx_demo "$@"
