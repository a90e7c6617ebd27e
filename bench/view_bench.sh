#!/usr/bin/env bash
# View benchmark: "View" of every footprint of a generated library against
# "Plot" of the same selection, both measured in this run, each beyond the
# load of the same library (a run that only loads it and quits). Reports the
# median time of each, the median ratio, the picture's size beside the layer
# files', the page's and its drawings' sizes and the peak memory of each
# command. Then the page in headless Chromium against a plain page of the
# same names (bench/view_page_bench.mjs): the time from navigation to the
# first full view, the time of a search that finds one footprint, and the
# browser's memory.
#
#   bench/view_bench.sh [runs] [footprints]      defaults: 5 runs, 8192 footprints
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-5}
count=${2:-8192}
bench_setup "$count" kestrin measure
measure=$build/measure

cd "$work"
# The shipped font, so that every character of the labels and pin names is
# drawn as in real use.
bench_font "$root/data/font.xml"
printf 'Quit\n' >load.in
printf 'View\nQuit\n' >view.in
printf 'Plot\nQuit\n' >plot.in

# "seconds kilobytes" of one run; the run must succeed.
run() {
  local result
  if ! result=$("$measure" "$@"); then
    echo "failed: $*" >&2
    exit 1
  fi
  echo "$result" | awk '{ print $1, $2 }'
}

# Both must draw every footprint.
run -i view.in -o view.out -- "$build/kestrin" big.fpl >/dev/null
if ! grep -q "big.svg written, $count footprints drawn" view.out; then
  echo "the view did not draw all $count footprints:" >&2
  grep -v ' plotted$' view.out | tail -n 20 >&2
  exit 1
fi
run -i plot.in -o plot.out -- "$build/kestrin" big.fpl >/dev/null
plotted=$(grep -c ' plotted$' plot.out || true)
if [[ "$plotted" -ne "$count" ]]; then
  echo "the plot drew $plotted of $count footprints" >&2
  exit 1
fi
if ! grep -q "big.html written" view.out; then
  echo "the view did not write its page:" >&2
  tail -n 5 view.out >&2
  exit 1
fi
svg_bytes=$(wc -c <big.svg)
page_bytes=$(wc -c <big.html)
drawings_bytes=$(cat big_view/*.js | wc -c)
drawings_files=$(find big_view -name '*.js' | wc -l)
gerber_bytes=$(cat big_*.gbr | wc -c)

view_times=() plot_times=() ratios=() view_kb=() plot_kb=() load_kb=()
for ((i = 0; i < runs; ++i)); do
  read -r load lkb < <(run -i load.in -- "$build/kestrin" big.fpl)
  read -r view vkb < <(run -i view.in -- "$build/kestrin" big.fpl)
  read -r plot pkb < <(run -i plot.in -- "$build/kestrin" big.fpl)
  view=$(echo "$view - $load" | bc -l)
  plot=$(echo "$plot - $load" | bc -l)
  view_times+=("$view")
  plot_times+=("$plot")
  ratios+=("$(echo "$view / $plot" | bc -l)")
  load_kb+=("$lkb")
  view_kb+=("$vkb")
  plot_kb+=("$pkb")
done

mb() { echo "scale=1; $1 / 1024" | bc; }
echo "library: $count footprints, $(wc -c <big.fpl) bytes; $runs runs, medians"
echo "picture big.svg: $svg_bytes bytes; the six layer files: $gerber_bytes bytes"
echo "page big.html: $page_bytes bytes; its drawings: $drawings_bytes bytes in $drawings_files files"
printf 'View beyond the load: %.3f s   Plot beyond the load: %.3f s   ratio View/Plot: %.2f\n' \
  "$(printf '%s\n' "${view_times[@]}" | median)" "$(printf '%s\n' "${plot_times[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)"
echo "peak memory: load $(mb "$(printf '%s\n' "${load_kb[@]}" | median)") MB," \
  "View $(mb "$(printf '%s\n' "${view_kb[@]}" | median)") MB," \
  "Plot $(mb "$(printf '%s\n' "${plot_kb[@]}" | median)") MB"

# The page in the browser, against a plain page of the same names.
node "$root/bench/view_page_bench.mjs" "$work/big.html" "$runs"
