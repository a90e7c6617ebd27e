# Shared set-up of the benchmark scripts (sourced, not run):
#   bench_setup COUNT TARGET...   Release build of the targets in $build and a
#                                 generated library of COUNT footprints at
#                                 $work/big.fpl (removed at exit); the array
#                                 gen_options, when set, adds options of
#                                 tools/gen_library.py
#   bench_font FONT_FILE          the stroke font the runs use: FONT_FILE as
#                                 $work/font/font.xml, named by GorvexFont
#   median, minimum               of the numbers on standard input
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KESTRIN_BENCH_BUILD:-$root/build-bench}

bench_setup() {
  local count=$1
  shift
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "$@" >/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  python3 "$root/tools/gen_library.py" "$work/big.fpl" --count "$count" ${gen_options[@]+"${gen_options[@]}"}
}

bench_font() {
  mkdir -p "$work/font"
  cp "$1" "$work/font/font.xml"
  export GorvexFont="$work/font"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
minimum() { sort -g | head -n 1; }
