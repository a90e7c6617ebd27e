#!/usr/bin/env bash
# Check-mode benchmark: times `kestrin -C big.fpl`, `kestrin -C -J big.fpl`
# and `kestrin -C --select=all big.fpl` (every rule, the footprint design
# rules too) against a load of the same library (`kestrin big.fpl`: load,
# summary, end of input), all measured in this run, and reports the median
# ratios. Then the same for one footprint of 1924 pins (the largest
# connector of a real library), whose rules must not grow with the square
# of its pads.
#
#   bench/check_bench.sh [runs] [footprints] [pins]   defaults: 7 runs, 8192 footprints, 40 pins
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-7}
count=${2:-8192}
pins=${3:-40}
gen_options=(--min-pins "$pins" --max-pins "$pins")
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

python3 "$root/tools/gen_library.py" connector.fpl --count 4 --min-pins 1924 --max-pins 1924

load_times=() check_times=() json_times=() ratios=() json_ratios=()
rules_times=() rules_ratios=() wide_ratios=()
for ((i = 0; i < runs; ++i)); do
  load=$(seconds "$build/kestrin" big.fpl)
  check=$(seconds "$build/kestrin" -C big.fpl)
  json=$(seconds "$build/kestrin" -C -J big.fpl)
  rules=$(seconds "$build/kestrin" -C --select=all big.fpl)
  wide_load=$(seconds "$build/kestrin" connector.fpl)
  wide_rules=$(seconds "$build/kestrin" -C --select=all connector.fpl)
  load_times+=("$load")
  check_times+=("$check")
  json_times+=("$json")
  rules_times+=("$rules")
  ratios+=("$(echo "scale=3; $check / $load" | bc)")
  json_ratios+=("$(echo "scale=3; $json / $load" | bc)")
  rules_ratios+=("$(echo "scale=3; $rules / $load" | bc)")
  wide_ratios+=("$(echo "scale=3; $wide_rules / $wide_load" | bc)")
done

echo "library: $count footprints, $(wc -c <big.fpl) bytes"
echo "load (median of $runs):      $(printf '%s\n' "${load_times[@]}" | median) s"
echo "-C (median of $runs):        $(printf '%s\n' "${check_times[@]}" | median) s"
echo "-C -J (median of $runs):     $(printf '%s\n' "${json_times[@]}" | median) s"
echo "ratio -C/load (median):      $(printf '%s\n' "${ratios[@]}" | median)"
echo "ratio -C -J/load (median):   $(printf '%s\n' "${json_ratios[@]}" | median)"
echo "-C --select=all (median):   $(printf '%s\n' "${rules_times[@]}" | median) s"
echo "ratio all rules/load:       $(printf '%s\n' "${rules_ratios[@]}" | median)   (bar: 2)"
echo "1924-pin footprints x4, all rules/load: $(printf '%s\n' "${wide_ratios[@]}" | median)   (bar: 2)"
