#!/usr/bin/env bash
# Installs every Debian package the project needs, if missing. Idempotent;
# every other script calls it first.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libpugixml-dev libcli11-dev libexpat1-dev
  pkg-config python3-numpy python3-pytest python3-pip
  xsltproc chromium
  stress-ng linux-perf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
