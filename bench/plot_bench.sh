#!/usr/bin/env bash
# Plot benchmark: times "Plot" of every footprint of a generated library
# (the run's time less the time of loading the same library and quitting)
# against a baseline that writes the same number of bytes into six files,
# all measured in this run, and reports the median ratio.
#
#   bench/plot_bench.sh [runs] [footprints]      defaults: 5 runs, 8192 footprints
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-5}
count=${2:-8192}
bench_setup "$count" kestrin plot_write_baseline
mkdir "$work/font" "$work/baseline"
# The shipped font, so that every character of the labels and pin names is
# drawn as in real use.
cp "$root/data/font.xml" "$work/font/font.xml"
export GorvexFont="$work/font"

now() { date +%s%N; }
seconds() { echo "scale=6; ($2 - $1) / 1000000000" | bc; }

cd "$work"
# One plot first: it must plot every footprint, and its files give the byte count.
printf 'Plot\nQuit\n' | "$build/kestrin" big.fpl >plot.out
plotted=$(grep -c ' plotted$' plot.out || true)
if [[ "$plotted" -ne "$count" ]]; then
  echo "the plot drew $plotted of $count footprints:" >&2
  grep -v ' plotted$' plot.out | tail -n 20 >&2
  exit 1
fi
bytes=$(cat big_*.gbr | wc -c)

plot_times=() base_times=() ratios=()
for ((i = 0; i < runs; ++i)); do
  start=$(now)
  printf 'Plot\nQuit\n' | "$build/kestrin" big.fpl >/dev/null
  middle=$(now)
  printf 'Quit\n' | "$build/kestrin" big.fpl >/dev/null
  end=$(now)
  plot=$(echo "scale=6; $(seconds "$start" "$middle") - $(seconds "$middle" "$end")" | bc)
  start=$(now)
  "$build/plot_write_baseline" baseline "$bytes" >/dev/null
  end=$(now)
  base=$(seconds "$start" "$end")
  plot_times+=("$plot")
  base_times+=("$base")
  ratios+=("$(echo "scale=3; $plot / $base" | bc)")
done

echo "library: $count footprints, $(wc -c <big.fpl) bytes"
echo "plot files: $(ls big_*.gbr | tr '\n' ' ')($bytes bytes)"
echo "plot (median of $runs, load excluded): $(printf '%s\n' "${plot_times[@]}" | median) s"
echo "baseline writing $bytes bytes (median of $runs): $(printf '%s\n' "${base_times[@]}" | median) s"
echo "ratio plot/baseline (median): $(printf '%s\n' "${ratios[@]}" | median)"
