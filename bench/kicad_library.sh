#!/usr/bin/env bash
# Builds the largest library the KiCad import makes from the installed KiCad
# footprint library, for bench/run.sh (KESTRIN_BENCH_LIBRARY): the folders
# that make the largest libraries are merged, largest first, as long as the
# footprints imported stay within the 8192 a library holds and Plot still
# draws the library. Each folder is imported with -I into a library of its
# own (which gives its size); the first is then imported into with Import,
# and the result saved.
#
#   bench/kicad_library.sh OUT.fpl [corpus] [kestrin]
#       defaults: /usr/share/kicad/footprints, build/kestrin of this checkout
#
# Prints the folders merged and the footprints the library holds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
corpus=${2:-/usr/share/kicad/footprints}
kestrin=$(realpath "${3:-$root/build/kestrin}")
limit=8192
if [[ ! -d "$corpus" ]]; then
  echo "the KiCad footprint library is not installed at $corpus (Debian package kicad-footprints)" >&2
  exit 1
fi
[[ $out == *.fpl ]] || out=$out.fpl
out=$(realpath -m "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export GorvexFont="$work/font"
mkdir "$GorvexFont"
cp "$root/data/font.xml" "$GorvexFont/font.xml"
printf 'Quit\n' >quit.txt

# The size of the library each folder makes and its footprint count.
sizes=()
for folder in "$corpus"/*.pretty; do
  name=$(basename "$folder" .pretty)
  "$kestrin" "-I$folder" -Squit.txt "$name.fpl" </dev/null >/dev/null 2>&1 || continue
  [[ -f $name.fpl ]] || continue
  sizes+=("$(wc -c <"$name.fpl") $(grep -c '^name: ' "$name.fpl" || true) $folder")
done

# Largest first, each folder taken when the footprints still fit and the
# library still plots (Plot refuses a layer of more apertures than the
# Gerber writer numbers); a folder that breaks either is left out.
printf 'Plot\nSave merged\nQuit\n' >plot.txt
total=0 chosen=()
while read -r bytes count folder; do
  ((total + count <= limit)) || continue
  name=$(basename "$folder" .pretty)
  if ((${#chosen[@]} == 0)); then
    cp "$name.fpl" try.fpl
    script=plot.txt
  else
    cp current.fpl try.fpl
    { printf 'Import %s\n' "$folder"; cat plot.txt; } >merge.txt
    script=merge.txt
  fi
  rm -f merged.fpl
  "$kestrin" "-S$script" try.fpl </dev/null >merge.log 2>&1 || true
  rm -f try_*.gbr try_*.drl
  if [[ ! -f merged.fpl ]] || grep -q 'plot refused' merge.log; then
    continue
  fi
  mv merged.fpl current.fpl
  total=$((total + count))
  chosen+=("$folder")
done < <(printf '%s\n' "${sizes[@]}" | sort -rn)
if ((${#chosen[@]} == 0)); then
  echo "no folder of $corpus imports into a library that plots" >&2
  exit 1
fi
mv current.fpl merged.fpl
mv merged.fpl "$out"
echo "merged ${#chosen[@]} folders, largest library first: $(for f in "${chosen[@]}"; do basename "$f" .pretty; done | tr '\n' ' ')"
echo "$out: $(grep -c '^name: ' "$out") footprints, $(wc -c <"$out") bytes, $(wc -l <"$out") lines"
