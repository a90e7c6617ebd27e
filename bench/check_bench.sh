#!/usr/bin/env bash
# Check-mode benchmark: times `kestrin -C big.fpl` and `kestrin -C -J big.fpl`
# against a load of the same library (`kestrin big.fpl`: load, summary, end
# of input), all measured in this run, and reports the median ratios.
#
#   bench/check_bench.sh [runs] [footprints]      defaults: 7 runs, 8192 footprints
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-7}
count=${2:-8192}
bench_setup "$count" kestrin
bench_font "$root/tests/e2e/font.xml"

# Seconds of wall time of one run of the command, output discarded; a
# failing check is not a measurement.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null
  end=$(date +%s%N)
  echo "scale=6; ($end - $start) / 1000000000" | bc
}

cd "$work"
# Warm the page cache; the generated library must pass the check.
if ! "$build/kestrin" -C -W big.fpl >/dev/null; then
  echo "the generated library does not pass the check" >&2
  exit 1
fi
"$build/kestrin" big.fpl </dev/null >/dev/null

load_times=() check_times=() json_times=() ratios=() json_ratios=()
for ((i = 0; i < runs; ++i)); do
  load=$(seconds "$build/kestrin" big.fpl)
  check=$(seconds "$build/kestrin" -C big.fpl)
  json=$(seconds "$build/kestrin" -C -J big.fpl)
  load_times+=("$load")
  check_times+=("$check")
  json_times+=("$json")
  ratios+=("$(echo "scale=3; $check / $load" | bc)")
  json_ratios+=("$(echo "scale=3; $json / $load" | bc)")
done

echo "library: $count footprints, $(wc -c <big.fpl) bytes"
echo "load (median of $runs):      $(printf '%s\n' "${load_times[@]}" | median) s"
echo "-C (median of $runs):        $(printf '%s\n' "${check_times[@]}" | median) s"
echo "-C -J (median of $runs):     $(printf '%s\n' "${json_times[@]}" | median) s"
echo "ratio -C/load (median):      $(printf '%s\n' "${ratios[@]}" | median)"
echo "ratio -C -J/load (median):   $(printf '%s\n' "${json_ratios[@]}" | median)"
