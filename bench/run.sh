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
# Every run times each piece once, in turn, so that a ratio compares times
# taken moments apart; each row gives the median and the minimum of the
# ratios. Whole-process wall times, standard output discarded.
#
#   bench/run.sh [runs] [footprints] [pins]      defaults: 5 runs, 8192 footprints, 40 pins each
#   KESTRIN_BENCH_BINARY=/path/to/kestrin bench/run.sh   times another build (an older one, say)
#   KESTRIN_BENCH_CLOCK=cpu bench/run.sh         processor time (user + system) instead of
#                                                wall time, steadier on a busy machine
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${1:-5}
count=${2:-8192}
pins=${3:-40}
gen_options=(--min-pins "$pins" --max-pins "$pins")
bench_setup "$count" kestrin measure
kestrin=${KESTRIN_BENCH_BINARY:-$build/kestrin}
measure=$build/measure

cd "$work"
# The shipped font, so that every character of the labels and pin names is
# drawn as in real use.
bench_font "$root/data/font.xml"
half=$((count / 2))
python3 "$root/tools/gen_library.py" half.fpl --count "$half" "${gen_options[@]}"
python3 "$root/tools/gen_library.py" tiny.fpl --count 1
for lib in big half; do
  { printf '[options]\nunits: MIL\n\n[footprints]\n'; cat "$lib.fpl"; printf '[board]\n[end]\n'; } >"$lib.fpc"
done
printf 'Save saved\nQuit\n' >save.in
printf 'Plot\nQuit\n' >plot.in

# "seconds kilobytes" of one run; the run must succeed.
clock_field=1
[[ ${KESTRIN_BENCH_CLOCK:-wall} == cpu ]] && clock_field=3
run() {
  local result
  if ! result=$("$measure" "$@"); then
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
plot_bytes=$(cat big_*.gbr | wc -c)

# Appends one sample to the list named by $1.
add() { eval "$1+=(\"\$2\")"; }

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
    [[ $lib == big ]] && add memory "$(echo "$kb * 1024 / $(wc -c <big.fpl)" | bc -l)"
  done
  wc=$(seconds -- wc -l big.fpl)
  rm -f copy.fpl
  cp=$(seconds -- cp big.fpl copy.fpl)
  rm -f dd.out
  dd=$(seconds -- dd if=/dev/zero of=dd.out bs=1M count="$plot_bytes" iflag=count_bytes status=none)
  # Save and Plot put their files on the disk before they take their names
  # (fsync), so the same bytes written and synced are a floor as well.
  rm -f copy.fpl
  cp_synced=$(seconds -- dd if=big.fpl of=copy.fpl bs=1M conv=fsync status=none)
  rm -f dd.out
  dd_synced=$(seconds -- dd if=/dev/zero of=dd.out bs=1M count="$plot_bytes" iflag=count_bytes \
    conv=fsync status=none)
  add wc_times "$wc"
  add cp_times "$cp"
  add dd_times "$dd"
  add cp_synced_times "$cp_synced"
  add dd_synced_times "$dd_synced"
  n=${#wc_times[@]}
  add load_ratio "$(echo "${load_big[n - 1]} / $wc" | bc -l)"
  add save_ratio "$(echo "${save_big[n - 1]} / $cp" | bc -l)"
  add plot_ratio "$(echo "${plot_big[n - 1]} / $dd" | bc -l)"
  add save_synced_ratio "$(echo "${save_big[n - 1]} / $cp_synced" | bc -l)"
  add plot_synced_ratio "$(echo "${plot_big[n - 1]} / $dd_synced" | bc -l)"
  add extract_ratio "$(echo "${extract_big[n - 1]} / ${load_big[n - 1]}" | bc -l)"
  for work in load save plot extract; do
    eval "add ${work}_linear \"\$(echo \"\${${work}_big[n - 1]} / \${${work}_half[n - 1]}\" | bc -l)\""
  done
done

# "median (min)" of the samples in the list named by $1, with $2 decimals.
stat() {
  local -n list=$1
  printf '%.*f (%.*f)' "$2" "$(printf '%s\n' "${list[@]}" | median)" "$2" \
    "$(printf '%s\n' "${list[@]}" | minimum)"
}

echo "${KESTRIN_BENCH_CLOCK:-wall} time; library: $count footprints x $pins pins, $(wc -c <big.fpl) bytes, $(wc -l <big.fpl) lines;" \
  "plot: $plot_bytes bytes of Gerber; $runs runs, median (min)"
printf '%-40s %-18s %-18s %-16s %s\n' "row" "work s" "floor s" "ratio" "must / goal"
printf '%-40s %-18s %-18s %-16s %s\n' "load + summary / wc -l" "$(stat load_big 4)" \
  "$(stat wc_times 4)" "$(stat load_ratio 1)" "12 / 5"
printf '%-40s %-18s %-18s %-16s %s\n' "peak memory of the load / file size" "" "" \
  "$(stat memory 2)" "2 / 1.5"
printf '%-40s %-18s %-18s %-16s %s\n' "Save As beyond the load / cp" "$(stat save_big 4)" \
  "$(stat cp_times 4)" "$(stat save_ratio 1)" "10 / 3"
printf '%-40s %-18s %-18s %-16s %s\n' "  the same / a copy synced (dd fsync)" "$(stat save_big 4)" \
  "$(stat cp_synced_times 4)" "$(stat save_synced_ratio 1)" ""
printf '%-40s %-18s %-18s %-16s %s\n' "Plot beyond the load / dd of its bytes" "$(stat plot_big 4)" \
  "$(stat dd_times 4)" "$(stat plot_ratio 1)" "5 / 2"
printf '%-40s %-18s %-18s %-16s %s\n' "  the same / its bytes synced (dd fsync)" "$(stat plot_big 4)" \
  "$(stat dd_synced_times 4)" "$(stat plot_synced_ratio 1)" ""
printf '%-40s %-18s %-18s %-16s %s\n' "Extract beyond a load / the load" "$(stat extract_big 4)" \
  "$(stat load_big 4)" "$(stat extract_ratio 2)" "0.3 / 0.1"
printf '%-40s load %s, Save As %s, Plot %s, Extract %s\n' "$count vs $half footprints (2 = linear)" \
  "$(stat load_linear 2)" "$(stat save_linear 2)" "$(stat plot_linear 2)" "$(stat extract_linear 2)"
