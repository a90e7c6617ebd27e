#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds, default 60), or only the target named by FUZZ_ONLY. Any crash,
# leak or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "FAILED: clang++ is not installed (Debian package clang; scripts/install-deps.sh installs it)"
    exit 1
  fi
  echo "SKIPPED: clang++ is not installed (Debian package clang; scripts/install-deps.sh installs it)"
  exit 77
fi
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
CXX=clang++ cmake -S . -B "$build" -DKESTRIN_FUZZ=ON -DKESTRIN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$jobs"
shopt -s nullglob
only=${FUZZ_ONLY:-}
if [ -n "$only" ] && [ ! -x "$build/$only" ]; then
  echo "FAILED: the fuzz target $only was not built"
  exit 1
fi
for target in "$build"/*_fuzz; do
  [ -n "$only" ] && [ "$(basename "$target")" != "$only" ] && continue
  name=$(basename "$target")
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/$name"
  echo "-- $name for ${seconds}s"
  (cd "$build" && "./$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -max_len=8192 -print_final_stats=0 "corpus-$name" $( [ -d "../$seeds" ] && echo "../$seeds" ) \
      >"fuzz-$name.log" 2>&1) || { tail -50 "$build/fuzz-$name.log"; exit 1; }
done
