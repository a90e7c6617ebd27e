#!/usr/bin/env bash
# Load benchmark: times `kestrin big.fpl` (load, summary, end of input) against
# a baseline that reads the same bytes and counts their lines, both measured
# in this run, and reports the median ratio.
#
#   bench/run.sh [runs] [footprints]      defaults: 7 runs, 8192 footprints
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-7}
count=${2:-8192}
bench_setup "$count" kestrin line_count
mkdir "$work/font"
cp "$root/tests/e2e/font.xml" "$work/font/font.xml"
export GorvexFont="$work/font"

# Seconds of wall time of one run of the command, output discarded.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null
  end=$(date +%s%N)
  echo "scale=6; ($end - $start) / 1000000000" | bc
}


cd "$work"
# Warm the page cache and check that the load is clean before timing it.
summary=$("$build/kestrin" big.fpl </dev/null)
if grep -q "Warnings and Errors" <<<"$summary"; then
  echo "the generated library does not load cleanly:" >&2
  grep -m 5 "\*\*" <<<"$summary" >&2
  exit 1
fi
"$build/line_count" big.fpl >/dev/null

load_times=() base_times=() ratios=()
for ((i = 0; i < runs; ++i)); do
  load=$(seconds "$build/kestrin" big.fpl)
  base=$(seconds "$build/line_count" big.fpl)
  load_times+=("$load")
  base_times+=("$base")
  ratios+=("$(echo "scale=3; $load / $base" | bc)")
done

size=$(wc -c <big.fpl)
lines=$("$build/line_count" big.fpl)
echo "library: $count footprints, $size bytes, $lines"
echo "load (median of $runs):     $(printf '%s\n' "${load_times[@]}" | median) s"
echo "baseline (median of $runs): $(printf '%s\n' "${base_times[@]}" | median) s"
echo "ratio load/baseline (median): $(printf '%s\n' "${ratios[@]}" | median)"
