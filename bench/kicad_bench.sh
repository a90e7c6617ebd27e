#!/usr/bin/env bash
# KiCad export benchmark: times "KiCad out" of every footprint of a generated
# library against "Save" to a new name of the same library, each with the
# time of loading the library and quitting taken off, all measured in this
# run, and reports the median ratio. The export writes one file per
# footprint (8192 files), the Save As one file.
#
#   bench/kicad_bench.sh [runs] [footprints]      defaults: 5 runs, 8192 footprints
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-5}
count=${2:-8192}
bench_setup "$count" kestrin
bench_font "$root/data/font.xml"

now() { date +%s%N; }
seconds() { echo "scale=6; ($2 - $1) / 1000000000" | bc; }

cd "$work"
# One export first: it must write every footprint.
printf 'KiCad out\nQuit\n' | "$build/kestrin" big.fpl >export.out
written=$(grep -cE ' written$| written as ' export.out || true)
if [[ "$written" -ne "$count" ]] || ! grep -q "  $count footprints written to out.pretty" export.out; then
  echo "the export wrote $written of $count footprints:" >&2
  grep -v ' written$' export.out | tail -n 20 >&2
  exit 1
fi
files=$(ls out.pretty | grep -c "\.kicad_mod$")
bytes=$(cat out.pretty/*.kicad_mod | wc -c)

export_times=() save_times=() ratios=()
for ((i = 0; i < runs; ++i)); do
  start=$(now)
  printf 'Quit\n' | "$build/kestrin" big.fpl >/dev/null
  loaded=$(now)
  printf 'KiCad out\nQuit\n' | "$build/kestrin" big.fpl >/dev/null
  exported=$(now)
  printf 'Save copy.fpl\nQuit\n' | "$build/kestrin" big.fpl >/dev/null
  saved=$(now)
  load=$(seconds "$start" "$loaded")
  export=$(echo "scale=6; $(seconds "$loaded" "$exported") - $load" | bc)
  save=$(echo "scale=6; $(seconds "$exported" "$saved") - $load" | bc)
  rm -f copy.fpl
  export_times+=("$export")
  save_times+=("$save")
  ratios+=("$(echo "scale=3; $export / $save" | bc)")
done

echo "library: $count footprints, $(wc -c <big.fpl) bytes"
echo "export: $files files, $bytes bytes"
echo "export (median of $runs, load excluded): $(printf '%s\n' "${export_times[@]}" | median) s"
echo "save as (median of $runs, load excluded): $(printf '%s\n' "${save_times[@]}" | median) s"
echo "ratio export/save as (median): $(printf '%s\n' "${ratios[@]}" | median)"
