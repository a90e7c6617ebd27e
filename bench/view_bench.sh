#!/usr/bin/env bash
# View benchmark: times "View" of every footprint of a generated library
# against "Plot" of the same selection, both measured in this run (each run's
# time less the time of loading the same library and quitting), and reports
# the picture's size beside the layer files' and the median ratio.
#
#   bench/view_bench.sh [runs] [footprints]      defaults: 5 runs, 8192 footprints
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-5}
count=${2:-8192}
bench_setup "$count" kestrin
mkdir "$work/font"
cp "$root/data/font.xml" "$work/font/font.xml"
export GorvexFont="$work/font"

now() { date +%s%N; }
seconds() { echo "scale=6; ($2 - $1) / 1000000000" | bc; }
# Seconds of one run of the commands, the load and Quit excluded.
timed() {
  local start middle end
  start=$(now)
  printf '%s\nQuit\n' "$1" | "$build/kestrin" big.fpl >/dev/null
  middle=$(now)
  printf 'Quit\n' | "$build/kestrin" big.fpl >/dev/null
  end=$(now)
  echo "scale=6; $(seconds "$start" "$middle") - $(seconds "$middle" "$end")" | bc
}

cd "$work"
# One of each first: both must draw every footprint.
printf 'View\nPlot\nQuit\n' | "$build/kestrin" big.fpl >run.out
if ! grep -q "big.svg written, $count footprints drawn" run.out; then
  echo "the view did not draw all $count footprints:" >&2
  grep -v ' plotted$' run.out | tail -n 20 >&2
  exit 1
fi
svg_bytes=$(wc -c <big.svg)
gerber_bytes=$(cat big_*.gbr | wc -c)

view_times=() plot_times=() ratios=()
for ((i = 0; i < runs; ++i)); do
  view=$(timed View)
  plot=$(timed Plot)
  view_times+=("$view")
  plot_times+=("$plot")
  ratios+=("$(echo "scale=3; $view / $plot" | bc)")
done

echo "library: $count footprints, $(wc -c <big.fpl) bytes"
echo "picture big.svg: $svg_bytes bytes; layer files: $gerber_bytes bytes"
echo "view (median of $runs, load excluded): $(printf '%s\n' "${view_times[@]}" | median) s"
echo "plot (median of $runs, load excluded): $(printf '%s\n' "${plot_times[@]}" | median) s"
echo "ratio view/plot (median): $(printf '%s\n' "${ratios[@]}" | median)"
