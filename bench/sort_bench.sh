#!/usr/bin/env bash
# Sort benchmark: sortLibrary on a generated library against loading it.
#
#   bench/sort_bench.sh [runs] [footprints]      defaults: 7 runs, 8192 footprints
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_setup "${2:-8192}" sort_bench
cd "$work" && "$build/sort_bench" big.fpl "${1:-7}"
