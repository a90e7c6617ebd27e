#!/usr/bin/env bash
# KiCad import benchmark: imports every folder of the installed KiCad
# footprint library (each with -I into a new library, one run of the program
# per folder, as a user would) and times it against `cat` of the same
# .kicad_mod files, both measured in this run; reports the median ratio,
# the counts of imported, warned and refused footprints with the commonest
# reasons, and the peak memory of the largest folder's import against the
# size of the library it builds.
#
#   bench/import_bench.sh [runs] [corpus]   defaults: 5 runs, /usr/share/kicad/footprints
#   KESTRIN_BENCH_BINARY=/path/to/kestrin bench/import_bench.sh   times another build
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-5}
corpus=${2:-/usr/share/kicad/footprints}
if [[ ! -d "$corpus" ]]; then
  echo "the KiCad footprint library is not installed at $corpus (Debian package kicad-footprints)" >&2
  exit 1
fi
bench_setup 1 kestrin
bench_font "$root/data/font.xml"
kestrin=${KESTRIN_BENCH_BINARY:-$build/kestrin}

now() { date +%s%N; }
seconds() { echo "scale=6; ($2 - $1) / 1000000000" | bc; }

cd "$work"
printf 'Quit\n' >quit.txt
folders=("$corpus"/*.pretty)
import_all() {
  local folder name
  for folder in "${folders[@]}"; do
    name=$(basename "$folder" .pretty)
    rm -f "$name.fpl"
    "$kestrin" "-I$folder" -Squit.txt "$name.fpl" </dev/null >"$name.log" || true
  done
}

import_times=() cat_times=() ratios=()
for ((i = 0; i < runs; ++i)); do
  start=$(now)
  cat "$corpus"/*.pretty/*.kicad_mod >/dev/null
  catted=$(now)
  import_all
  imported=$(now)
  cat_time=$(seconds "$start" "$catted")
  import_time=$(seconds "$catted" "$imported")
  cat_times+=("$cat_time")
  import_times+=("$import_time")
  ratios+=("$(echo "scale=3; $import_time / $cat_time" | bc)")
done

files=$(ls "$corpus"/*.pretty/*.kicad_mod | wc -l)
bytes=$(cat "$corpus"/*.pretty/*.kicad_mod | wc -c)
echo "corpus: ${#folders[@]} folders, $files files, $bytes bytes"
echo "cat (median of $runs): $(printf '%s\n' "${cat_times[@]}" | median) s"
echo "import (median of $runs, ${#folders[@]} runs of the program): $(printf '%s\n' "${import_times[@]}" | median) s"
echo "ratio import/cat (median): $(printf '%s\n' "${ratios[@]}" | median)"

# The counts of the last run, from the lines the import printed.
cat ./*.log | awk '
  /^  [^ ].* footprints? imported \(/ { imported += $1; sub(/\(/, "", $4); warned += $4; refused += $7 }
  END { printf "footprints: %d imported (%d exactly, %d with warnings), %d refused\n",
        imported, imported - warned, warned, refused }'
echo "commonest refusals and warnings (footprints):"
cat ./*.log | awk -F': ' '/^  (refused|warning): / {
    split($3, n, " "); count[$1 ": " $2] += n[1] }
  END { for (k in count) printf "%6d %s\n", count[k], k }' | sed 's/^\( *[0-9]*\)   /\1 /' |
  sort -rn | head -n 12

# Peak memory: the folder whose library is largest, imported once more.
largest=$(ls -S ./*.fpl | head -n 1)
name=$(basename "$largest" .fpl)
rm -f "$name.fpl"
peak=$(python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
  "$kestrin" "-I$corpus/$name.pretty" -Squit.txt "$name.fpl")
echo "largest library: $name.fpl, $(wc -c <"$name.fpl") bytes; peak memory of its import: $peak KB"
