#!/usr/bin/env bash
# What the main commands cost on a generated library, each against a physical
# floor measured in the same run, on the same files:
#
#   load + summary               against  wc -l of the library
#   peak memory of the load      against  the library's size
#   Save As, beyond the load     against  cp of the library, and a copy
#                                         synced to the disk (dd conv=fsync)
#   Plot of all, beyond the load against  dd writing as many bytes as the plot,
#                                         and the same synced to the disk
#   Extract, beyond a load       against  that load (the project file holds
#                                         the library as its cache)
#   each command at N and N/2 footprints (linear when the ratio is about 2)
#
# The load, its memory and Plot are also measured on a library of pins with
# all seven pads (gen_library.py --all-pads) and on any further library named
# by KESTRIN_BENCH_LIBRARY (the largest one imported from KiCad, say).
#
# Everything is measured three times: on one processor, on two and on all
# the machine has (taskset), since the load and Plot spread their work over
# the processors they may use.
#
# Every run times each piece once, in turn, so that a ratio compares times
# taken moments apart; each row gives the median and the minimum of the
# ratios. Whole-process wall times, standard output discarded.
#
#   bench/run.sh [runs] [footprints] [pins]      defaults: 5 runs, 8192 footprints, 40 pins each
#   KESTRIN_BENCH_BINARY=/path/to/kestrin bench/run.sh   times another build (an older one, say)
#   KESTRIN_BENCH_CLOCK=cpu bench/run.sh         processor time (user + system) instead of
#                                                wall time, steadier on a busy machine
#   KESTRIN_BENCH_LIBRARY=/path/to/lib.fpl bench/run.sh  also measures that library
#   KESTRIN_BENCH_LIBRARY=kicad bench/run.sh     also measures the largest library imported
#                                                from the installed KiCad footprints, built
#                                                first by bench/kicad_library.sh
#   KESTRIN_BENCH_CORES="1 all" bench/run.sh     the processor counts to measure on
#                                                (default "1 2 all")
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-5}
count=${2:-8192}
pins=${3:-40}
gen_options=(--min-pins "$pins" --max-pins "$pins")
bench_setup "$count" kestrin measure
kestrin=${KESTRIN_BENCH_BINARY:-$build/kestrin}
measure=$build/measure
extra_library=${KESTRIN_BENCH_LIBRARY:-}
if [[ $extra_library == kicad ]]; then
  extra_library=$work/kicad_merged.fpl
  "$root/bench/kicad_library.sh" "$extra_library" /usr/share/kicad/footprints "$kestrin"
fi
if [[ -n $extra_library ]]; then
  extra_library=$(realpath "$extra_library")
  [[ -f $extra_library ]] || { echo "no library $extra_library" >&2; exit 1; }
fi

cd "$work"
# The shipped font, so that every character of the labels and pin names is
# drawn as in real use.
bench_font "$root/data/font.xml"
half=$((count / 2))
python3 "$root/tools/gen_library.py" half.fpl --count "$half" "${gen_options[@]}"
python3 "$root/tools/gen_library.py" pads.fpl --count "$count" "${gen_options[@]}" --all-pads
python3 "$root/tools/gen_library.py" tiny.fpl --count 1
for lib in big half pads; do
  { printf '[options]\nunits: MIL\n\n[footprints]\n'; cat "$lib.fpl"; printf '[board]\n[end]\n'; } >"$lib.fpc"
done
others=(pads)
if [[ -n $extra_library ]]; then
  cp "$extra_library" extra.fpl
  others+=(extra)
fi
printf 'Save saved\nQuit\n' >save.in
printf 'Plot\nQuit\n' >plot.in

# The processor sets to measure on: "1", "2" and "all" processors.
all_cores=$(nproc)
core_counts=(${KESTRIN_BENCH_CORES:-1 2 all})
if ! command -v taskset >/dev/null; then
  echo "taskset not found (util-linux): measuring on all processors only" >&2
  core_counts=(all)
fi
pin=()
pin_to() {
  if [[ $1 == all ]]; then
    pin=()
  else
    pin=(taskset -c "0-$(($1 - 1))")
  fi
}

# "seconds kilobytes" of one run; the run must succeed.
clock_field=1
[[ ${KESTRIN_BENCH_CLOCK:-wall} == cpu ]] && clock_field=3
run() {
  local result
  if ! result=$(${pin[@]+"${pin[@]}"} "$measure" "$@"); then
    echo "failed: $*" >&2
    exit 1
  fi
  echo "$result" | awk -v f="$clock_field" '{ print $f, $2 }'
}
seconds() { run "$@" | cut -d' ' -f1; }

# Checks before timing: the load is clean, Save As writes the library back
# unchanged, Plot draws every footprint, Extract reads the whole cache.
check() {
  local lib=$1 n=$2
  run -o load.out -- "$kestrin" "$lib.fpl" >/dev/null
  if grep -q "Warnings and Errors" load.out; then
    echo "$lib.fpl does not load cleanly:" >&2
    grep -m 5 "\*\*" load.out >&2
    exit 1
  fi
  rm -f saved.fpl
  run -i save.in -- "$kestrin" "$lib.fpl" >/dev/null
  if ! cmp -s saved.fpl "$lib.fpl"; then
    echo "Save As did not write $lib.fpl back unchanged" >&2
    exit 1
  fi
  run -i plot.in -o plot.out -- "$kestrin" "$lib.fpl" >/dev/null
  local plotted
  plotted=$(grep -c ' plotted$' plot.out || true)
  if [[ "$plotted" -ne "$n" ]]; then
    echo "the plot of $lib.fpl drew $plotted of $n footprints" >&2
    exit 1
  fi
  printf 'Extract %s\nQuit\nY\n' "$lib" >extract.in
  run -i extract.in -o extract.out -- "$kestrin" tiny.fpl >/dev/null
  if ! grep -q "^  *$n \"" extract.out; then
    echo "Extract of $lib.fpc did not list $n footprints" >&2
    exit 1
  fi
}
check half "$half"
check big "$count"
check pads "$count"
declare -A plot_bytes
for lib in big "${others[@]}"; do
  # A further library need not be clean; it must load and plot.
  [[ $lib == extra ]] && run -i plot.in -- "$kestrin" extra.fpl >/dev/null
  plot_bytes[$lib]=$(cat "$lib"_*.gbr | wc -c)
done

# Appends one sample to the list named by $1.
add() { eval "$1+=(\"\$2\")"; }
ratio() { echo "$1 / $2" | bc -l; }

# "median (min)" of the samples in the list named by $1, with $2 decimals.
stat() {
  local -n list=$1
  printf '%.*f (%.*f)' "$2" "$(printf '%s\n' "${list[@]}" | median)" "$2" \
    "$(printf '%s\n' "${list[@]}" | minimum)"
}
row() { printf '%-42s %-18s %-18s %-16s %s\n' "$@"; }

# Plot's floor: dd writing the same number of bytes, plain and synced.
dd_times() {
  local bytes=$1 result=$2 synced=$3
  rm -f dd.out
  add "$result" "$(seconds -- dd if=/dev/zero of=dd.out bs=1M count="$bytes" iflag=count_bytes status=none)"
  rm -f dd.out
  add "$synced" "$(seconds -- dd if=/dev/zero of=dd.out bs=1M count="$bytes" iflag=count_bytes \
    conv=fsync status=none)"
}

# One processor set: every row, each run timing every piece in turn.
measure_on() {
  local cores=$1 c=$1 i lib n
  pin_to "$cores"
  [[ $cores == all ]] && c=$all_cores
  for ((i = 0; i < runs; ++i)); do
    for lib in big half; do
      read -r load kb < <(run -- "$kestrin" "$lib.fpl")
      rm -f saved.fpl
      save=$(seconds -i save.in -- "$kestrin" "$lib.fpl")
      rm -f "$lib"_*.gbr
      plot=$(seconds -i plot.in -- "$kestrin" "$lib.fpl")
      printf 'Extract %s\nQuit\nY\n' "$lib" >extract.in
      extract=$(seconds -i extract.in -- "$kestrin" tiny.fpl)
      add "load_$lib" "$load"
      add "save_$lib" "$(echo "$save - $load" | bc -l)"
      add "plot_$lib" "$(echo "$plot - $load" | bc -l)"
      add "extract_$lib" "$(echo "$extract - $load" | bc -l)"
      [[ $lib == big ]] && add memory_big "$(echo "$kb * 1024 / $(wc -c <big.fpl)" | bc -l)"
    done
    wc=$(seconds -- wc -l big.fpl)
    rm -f copy.fpl
    cp=$(seconds -- cp big.fpl copy.fpl)
    rm -f copy.fpl
    cp_synced=$(seconds -- dd if=big.fpl of=copy.fpl bs=1M conv=fsync status=none)
    add wc_big "$wc"
    add cp_times "$cp"
    add cp_synced_times "$cp_synced"
    dd_times "${plot_bytes[big]}" dd_big dd_synced_big
    n=${#wc_big[@]}
    add load_ratio_big "$(ratio "${load_big[n - 1]}" "$wc")"
    add save_ratio "$(ratio "${save_big[n - 1]}" "$cp")"
    add plot_ratio_big "$(ratio "${plot_big[n - 1]}" "${dd_big[n - 1]}")"
    add save_synced_ratio "$(ratio "${save_big[n - 1]}" "$cp_synced")"
    add plot_synced_ratio_big "$(ratio "${plot_big[n - 1]}" "${dd_synced_big[n - 1]}")"
    add extract_ratio "$(ratio "${extract_big[n - 1]}" "${load_big[n - 1]}")"
    for work in load save plot extract; do
      eval "add ${work}_linear \"\$(ratio \"\${${work}_big[n - 1]}\" \"\${${work}_half[n - 1]}\")\""
    done
    for lib in "${others[@]}"; do
      read -r load kb < <(run -- "$kestrin" "$lib.fpl")
      rm -f "$lib"_*.gbr
      plot=$(seconds -i plot.in -- "$kestrin" "$lib.fpl")
      wc=$(seconds -- wc -l "$lib.fpl")
      dd_times "${plot_bytes[$lib]}" "dd_$lib" "dd_synced_$lib"
      add "load_$lib" "$load"
      add "wc_$lib" "$wc"
      add "plot_$lib" "$(echo "$plot - $load" | bc -l)"
      add "memory_$lib" "$(echo "$kb * 1024 / $(wc -c <"$lib.fpl")" | bc -l)"
      add "load_ratio_$lib" "$(ratio "$load" "$wc")"
      eval "add plot_ratio_$lib \"\$(ratio \"\${plot_${lib}[n - 1]}\" \"\${dd_${lib}[n - 1]}\")\""
      eval "add plot_synced_ratio_$lib \"\$(ratio \"\${plot_${lib}[n - 1]}\" \"\${dd_synced_${lib}[n - 1]}\")\""
    done
  done

  echo
  echo "${KESTRIN_BENCH_CLOCK:-wall} time on $c of $all_cores processors; $runs runs, median (min)"
  row "row" "work s" "floor s" "ratio" "must / goal"
  for lib in big "${others[@]}"; do
    local what
    case $lib in
      big) what="generated, $count x $pins pins" ;;
      pads) what="generated, all seven pads" ;;
      extra) what=$(basename "$extra_library") ;;
    esac
    echo "  $what: $(wc -c <"$lib.fpl") bytes, $(wc -l <"$lib.fpl") lines; plot ${plot_bytes[$lib]} bytes"
    row "load + summary / wc -l" "$(stat "load_$lib" 4)" "$(stat "wc_$lib" 4)" \
      "$(stat "load_ratio_$lib" 1)" "8 / 5"
    row "peak memory of the load / file size" "" "" "$(stat "memory_$lib" 2)" "2 / 1.5"
    if [[ $lib == big ]]; then
      row "Save As beyond the load / cp" "$(stat save_big 4)" "$(stat cp_times 4)" \
        "$(stat save_ratio 1)" "10 / 3"
      row "  the same / a copy synced (dd fsync)" "$(stat save_big 4)" \
        "$(stat cp_synced_times 4)" "$(stat save_synced_ratio 1)" ""
    fi
    row "Plot beyond the load / dd of its bytes" "$(stat "plot_$lib" 4)" "$(stat "dd_$lib" 4)" \
      "$(stat "plot_ratio_$lib" 1)" "4 / 2"
    row "  the same / its bytes synced (dd fsync)" "$(stat "plot_$lib" 4)" \
      "$(stat "dd_synced_$lib" 4)" "$(stat "plot_synced_ratio_$lib" 1)" ""
    if [[ $lib == big ]]; then
      row "Extract beyond a load / the load" "$(stat extract_big 4)" "$(stat load_big 4)" \
        "$(stat extract_ratio 2)" "0.3 / 0.1"
      printf '%-42s load %s, Save As %s, Plot %s, Extract %s\n' \
        "$count vs $half footprints (2 = linear)" "$(stat load_linear 2)" "$(stat save_linear 2)" \
        "$(stat plot_linear 2)" "$(stat extract_linear 2)"
    fi
  done
  # The samples of the next processor set start afresh.
  local list
  for list in $(compgen -A variable | grep -E '^(load|save|plot|extract|memory|wc|dd|cp)_' | grep -vx plot_bytes); do
    eval "$list=()"
  done
}

for cores in "${core_counts[@]}"; do
  if [[ $cores != all ]] && ((cores > all_cores)); then continue; fi
  measure_on "$cores"
done
