#!/usr/bin/env bash
# Cross-builds kestrin.exe with MinGW-w64 and runs the end-to-end suite
# against it under Wine: every case but those with a "skip.win" file, which do
# not apply to Windows. A missing MinGW-w64 or Wine fails the suite, naming
# it, when run as root (scripts/install-deps.sh installs both), and skips it
# (status 77) otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=("x86_64-w64-mingw32-g++-posix (Debian package g++-mingw-w64-x86-64)")
command -v wine >/dev/null || missing+=("wine (Debian package wine)")
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    printf 'FAILED: %s is not installed (scripts/install-deps.sh installs it)\n' "${missing[@]}"
    exit 1
  fi
  echo "SKIPPED: the Windows suite needs ${missing[*]}; scripts/install-deps.sh installs them"
  exit 77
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
not_applicable=$(find tests/e2e/cases -mindepth 2 -maxdepth 2 -name skip.win | wc -l)
echo "$not_applicable cases do not apply to Windows (their skip.win says why)"
for case_dir in tests/e2e/cases/*/; do
  [ -e "$case_dir/skip.win" ] || echo "$case_dir"
done | xargs -P "$jobs" -I{} sh -c \
  'python3 tests/e2e/run_case.py --wine --binary build-win/kestrin.exe --font tests/e2e/font.xml "$1" > "build-win/e2e-$(basename "$1").log" 2>&1;
   case $? in 0) echo "PASS $(basename "$1")";; 77) echo "SKIP $(basename "$1")";; *) echo "FAIL $(basename "$1")";; esac' _ {} >> "$log"
# Two instances in one folder, each with work files of its own.
if python3 tests/e2e/faults.py --wine --binary build-win/kestrin.exe --font tests/e2e/font.xml \
    two_instances > build-win/e2e-faults.two_instances.log 2>&1; then
  echo "PASS faults.two_instances" >> "$log"
else
  echo "FAIL faults.two_instances" >> "$log"
fi
passed=$(grep -c '^PASS' "$log" || true)
failed=$(grep -c '^FAIL' "$log" || true)
skipped=$(grep -c '^SKIP' "$log" || true)
for name in $(grep '^FAIL' "$log" | cut -d' ' -f2); do
  echo "---- $name"; cat "build-win/e2e-$name.log"
done
wineserver -k >/dev/null 2>&1 || true
for name in $(grep '^SKIP' "$log" | cut -d' ' -f2); do
  echo "$name: $(grep -h '^SKIPPED: ' "build-win/e2e-$name.log")"
done
echo "windows: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
