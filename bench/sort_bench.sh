#!/usr/bin/env bash
# Sort benchmark: sortLibrary on a generated library against loading it.
#
#   bench/sort_bench.sh [runs] [footprints]      defaults: 7 runs, 8192 footprints
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRIN_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target sort_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tools/gen_library.py" "$work/big.fpl" --count "${2:-8192}"
cd "$work" && "$build/sort_bench" big.fpl "${1:-7}"
