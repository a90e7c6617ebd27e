#!/usr/bin/env bash
# Installs what the tests need, builds Kestrin and runs every test: the unit
# and end-to-end suites on the normal build, the same suites on a sanitizer
# build, and the fuzzers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh
# The npm Gerber readers the tests compare, at the versions of the lock file.
(cd tests && npm ci --no-audit --no-fund --loglevel=error)

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== sanitizer build and tests"
cmake -S . -B build-asan -DKESTRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")

if [ "${KESTRIN_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== Windows build and end-to-end suite under Wine"
  bash scripts/test-windows.sh
fi

if [ "${KESTRIN_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzers"
  bash scripts/fuzz.sh "${KESTRIN_FUZZ_SECONDS:-60}"
fi
echo "== all tests passed"
