#!/usr/bin/env bash
# Sets everything up, builds the scanner program kvxscan and runs it.
#
# Without arguments it runs the demonstration: eight type K thermocouple
# channels of the emulated instrument, 20 scans a quarter of a second apart
# with the cold-junction temperatures, a summary per channel on the terminal,
# every scan in out/kvxscan-demo.csv and a chart in out/kvxscan-demo.svg.
# With arguments it runs kvxscan with them instead (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The build waits while another one holds the machine's build lock; say so.
if ! flock -n /tmp/kvx-build.lock true; then
  echo "run.sh: another build is running on this machine; waiting for it to finish..." >&2
fi
bash scripts/dev-build.sh kvxscan >/dev/null
if [ $# -gt 0 ]; then
  exec build/default/bin/kvxscan "$@"
fi
mkdir -p out
echo "kvxscan: 8 type K channels of the emulated instrument, 20 scans 0.25 s apart"
build/default/bin/kvxscan --channels 1-8 --type K --units C --cjc --scans 20 --interval 0.25 \
  --csv out/kvxscan-demo.csv --plot out/kvxscan-demo.svg
echo "every scan: out/kvxscan-demo.csv   chart: out/kvxscan-demo.svg"
