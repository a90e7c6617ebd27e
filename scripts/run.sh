#!/usr/bin/env bash
# Builds Kestrin and starts it on the bundled example library.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends cmake g++ make
fi
cmake -S . -B build-run -DKESTRIN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-run -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
cd examples
GorvexFont="${GorvexFont:-$PWD/../data}" exec ../build-run/kestrin "$@" parts
