#!/usr/bin/env bash
# Installs what the tests need, builds Kestrin and runs every suite: unit and
# end-to-end tests on the normal build, the same on a sanitizer build, the
# end-to-end cases against the Windows build under Wine, the Debian package
# and the Windows zip (scripts/test-package.sh), and each fuzz target
# for a bounded time (KESTRIN_FUZZ_SECONDS, default 60).
#
# Each step prints one line; its output goes to a log under build/test-logs/,
# whose end is printed, with its path, when the step fails. The run ends with
# one line per suite and last the total, "N passed, N failed, N skipped". It
# exits non-zero when anything failed and, run as root (as CI is, where every
# tool is installed), when anything was skipped.
#
# Adding a suite is one line below:  suite "<name>" <command> [<args>...]
# The command runs from the top of the tree; its counts are read from its
# output, in this order of preference:
#   - its last line of the form "[<text>] N passed, N failed, N skipped";
#   - else ctest's result lines ("Test #n: <name> ... Passed", "***Failed",
#     "***Skipped", ...), for a command that runs ctest;
#   - else the command is one test: exit 0 passed, 77 skipped, else failed.
# A command that exits non-zero with no failure counted, or that counts no
# test at all, counts one failure.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
logs=build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.log

summary=()
total_passed=0 total_failed=0 total_skipped=0

log_name() { echo "$logs/$(echo "$1" | tr ' /' '__').log"; }

show_log_end() {
  echo "---- last lines of $1:"
  tail -n 40 "$1"
  echo "---- (whole log: $1)"
}

# step "<name>" <command>...: a set-up step (packages, builds); the run stops
# when it fails, since the suites after it could not start.
step() {
  local name=$1; shift
  local log; log=$(log_name "$name")
  printf '%-28s ' "$name"
  if ("$@") >"$log" 2>&1; then
    echo "done"
  else
    echo "FAILED"
    show_log_end "$log"
    local reason; reason=$(grep -h '^FAILED: ' "$log" | tail -n 1)
    summary+=("$(printf '%-28s failed%s; the suites after it did not run' "$name" "${reason:+ (${reason#FAILED: })}")")
    total_failed=$((total_failed + 1))
    finish
  fi
}

# The counts "passed failed skipped" of a suite's log and exit status.
count_log() {
  local log=$1 status=$2
  python3 - "$log" "$status" <<'EOF'
import re, sys
log, status = sys.argv[1], int(sys.argv[2])
text = open(log, encoding="latin-1").read().splitlines()
counts = None
for line in text:
    m = re.search(r"(?:^|\s)(\d+) passed, (\d+) failed, (\d+) skipped$", line)
    if m:
        counts = [int(g) for g in m.groups()]
if counts is None:
    results = [m.group(1) for m in
               (re.search(r"Test +#\d+: \S+ \.*\s*(\*\*\*\w+|Passed)", l) for l in text) if m]
    if results:
        counts = [results.count("Passed"),
                  sum(r not in ("Passed", "***Skipped") for r in results),
                  results.count("***Skipped")]
if counts is None:
    counts = [int(status == 0), int(status not in (0, 77)), int(status == 77)]
if status not in (0, 77) and counts[1] == 0:
    counts[1] = 1
if sum(counts) == 0:
    counts[1] = 1
print(*counts)
EOF
}

# suite "<name>" <command>...: one line of the summary.
suite() {
  local name=$1; shift
  local log; log=$(log_name "$name")
  printf '%-28s ' "$name"
  ("$@") >"$log" 2>&1
  local status=$?
  local passed failed skipped
  read -r passed failed skipped < <(count_log "$log" "$status")
  local line; line="$passed passed, $failed failed, $skipped skipped"
  echo "$line"
  if [ "$failed" -ne 0 ]; then
    show_log_end "$log"
  elif [ "$skipped" -ne 0 ]; then
    grep -h '^SKIPPED: ' "$log" | sort | uniq -c | head -20
  fi
  summary+=("$(printf '%-28s %s' "$name" "$line")")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
}

# A suite left out on request counts as skipped.
left_out() {
  echo "SKIPPED: left out by $1=1"
  exit 77
}

finish() {
  echo
  echo "== summary (logs in $logs/)"
  printf '%s\n' "${summary[@]}"
  local status=0
  [ "$total_failed" -eq 0 ] || status=1
  if [ "$total_skipped" -ne 0 ] && [ "$(id -u)" -eq 0 ]; then
    echo "run as root, where every tool is installed: a skipped check fails the run"
    status=1
  fi
  echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
  exit $status
}

ctest_in() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@")
}

sanitized_ctest_in() {
  ASAN_OPTIONS=detect_leaks=1 ctest_in "$@"
}

windows_suite() {
  if [ "${KESTRIN_SKIP_WINDOWS:-0}" = 1 ]; then left_out KESTRIN_SKIP_WINDOWS; fi
  bash scripts/test-windows.sh
}

# The packages need the Windows cross build and Wine too.
package_suite() {
  if [ "${KESTRIN_SKIP_PACKAGES:-0}" = 1 ]; then left_out KESTRIN_SKIP_PACKAGES; fi
  if [ "${KESTRIN_SKIP_WINDOWS:-0}" = 1 ]; then left_out KESTRIN_SKIP_WINDOWS; fi
  bash scripts/test-package.sh
}

fuzz_suite() {
  if [ "${KESTRIN_SKIP_FUZZ:-0}" = 1 ]; then left_out KESTRIN_SKIP_FUZZ; fi
  FUZZ_ONLY=$1 bash scripts/fuzz.sh "${KESTRIN_FUZZ_SECONDS:-60}"
}

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"
}

if [ "$(id -u)" -eq 0 ]; then
  step "install packages"      bash scripts/install-deps.sh
else
  # Without root a package that cannot be installed leaves the suites that
  # need it to skip, which the summary shows.
  printf '%-28s ' "install packages"
  log=$(log_name "install packages")
  if bash scripts/install-deps.sh >"$log" 2>&1; then echo "done"; else
    echo "incomplete (the suites that need what is missing skip)"; tail -n 5 "$log"
  fi
fi
step "build"                   configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "sanitizer build"         configure_and_build build-asan -DKESTRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

suite "unit"                   ctest_in build -E '^(e2e|terminal)\.'
suite "end-to-end"             ctest_in build -R '^e2e\.'
suite "terminal"               ctest_in build -R '^terminal\.'
suite "sanitizer unit"         sanitized_ctest_in build-asan -E '^(e2e|terminal)\.'
suite "sanitizer end-to-end"   sanitized_ctest_in build-asan -R '^e2e\.'
suite "sanitizer terminal"     sanitized_ctest_in build-asan -R '^terminal\.'
suite "Windows end-to-end"     windows_suite
suite "packages"               package_suite
for fuzz_source in src/*/*_fuzz.cpp; do
  target=$(basename "$fuzz_source" .cpp)
  suite "fuzz $target"         fuzz_suite "$target"
done

finish
