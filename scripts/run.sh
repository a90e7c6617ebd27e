#!/usr/bin/env bash
# Builds Kestrin and starts it on the bundled example library. The package
# manager's and the build's output go to build-run/run.log; on a failure its
# last lines are printed with its path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-run
log=$build/run.log

fail() {
  echo "$1 failed; the last lines of $log:"
  tail -n 30 "$log"
  echo "(whole log: $log)"
  exit 1
}

# What the whole program needs: the tools, the JSON library's header (check
# mode), and libedit with pkg-config to find it (the prompt's line editing,
# history and completion).
packages=()
for tool in cmake g++ make pkg-config; do command -v "$tool" >/dev/null || packages+=("$tool"); done
include=${KESTRIN_RUN_INCLUDE_DIR:-/usr/include}
[ -e "$include/nlohmann/json.hpp" ] || packages+=(nlohmann-json3-dev)
[ -e "$include/histedit.h" ] || packages+=(libedit-dev)
if [ "${KESTRIN_RUN_PACKAGES_ONLY:-0}" = 1 ]; then
  # For the tests (with another KESTRIN_RUN_INCLUDE_DIR and PATH, a bare
  # machine): the packages it would install, and nothing done.
  echo "${packages[*]}"
  exit 0
fi
mkdir -p "$build"
: > "$log"
if [ ${#packages[@]} -ne 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Building Kestrin needs the Debian packages ${packages[*]}; install them as root with:"
      echo "  apt-get update && apt-get install -y --no-install-recommends ${packages[*]}"
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "installing ${packages[*]} (log: $log)"
  { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -q update &&
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q \
      --no-install-recommends "${packages[@]}"; } >>"$log" 2>&1 </dev/null || fail "installing ${packages[*]}"
fi

echo "building Kestrin (log: $log)"
{ cmake -S . -B "$build" -DKESTRIN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"; } >>"$log" 2>&1 </dev/null || fail "the build"
# The build's one line when it found no libedit.
grep -h '^Kestrin: no line editing' "$log" || true
cd examples
GorvexFont="${GorvexFont:-$PWD/../data}" exec ../"$build"/kestrin "$@" parts
