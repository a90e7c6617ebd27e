#!/usr/bin/env bash
# Cross-builds kestrin.exe with MinGW-w64 and runs the whole end-to-end suite
# against it under Wine. Skipped, with a message, when either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "Windows suite skipped: MinGW-w64 or Wine is not installed (scripts/install-deps.sh installs them as root)"
  exit 0
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DKESTRIN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j"$jobs"
if x86_64-w64-mingw32-objdump -p build-win/kestrin.exe | grep 'DLL Name' |
    grep -v -i -E 'KERNEL32|msvcrt|USER32|ADVAPI32|api-ms-win' ; then
  echo "kestrin.exe needs a DLL beyond the system's"; exit 1
fi

export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEARCH=win64
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
wineserver -p 60 >/dev/null 2>&1 || true

log=build-win/e2e-results.txt
: > "$log"
ls -d tests/e2e/cases/*/ | xargs -P "$jobs" -I{} sh -c \
  'python3 tests/e2e/run_case.py --wine --binary build-win/kestrin.exe --font tests/e2e/font.xml "$1" > "build-win/e2e-$(basename "$1").log" 2>&1;
   case $? in 0) echo "PASS $(basename "$1")";; 77) echo "SKIP $(basename "$1")";; *) echo "FAIL $(basename "$1")";; esac' _ {} >> "$log"
passed=$(grep -c '^PASS' "$log" || true)
failed=$(grep -c '^FAIL' "$log" || true)
skipped=$(grep -c '^SKIP' "$log" || true)
for name in $(grep '^FAIL' "$log" | cut -d' ' -f2); do
  echo "---- $name"; cat "build-win/e2e-$name.log"
done
wineserver -k >/dev/null 2>&1 || true
echo "windows: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
