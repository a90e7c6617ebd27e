#!/usr/bin/env bash
# Builds Kestrin and starts it on the bundled example library. The package
# manager's and the build's output go to build-run/run.log; on a failure its
# last lines are printed with its path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-run
log=$build/run.log
mkdir -p "$build"
: > "$log"

fail() {
  echo "$1 failed; the last lines of $log:"
  tail -n 30 "$log"
  echo "(whole log: $log)"
  exit 1
}

# What the build needs: the tools, and the JSON library's header (check mode).
packages=()
for tool in cmake g++ make; do command -v "$tool" >/dev/null || packages+=("$tool"); done
[ -e /usr/include/nlohmann/json.hpp ] || packages+=(nlohmann-json3-dev)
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
cd examples
GorvexFont="${GorvexFont:-$PWD/../data}" exec ../"$build"/kestrin "$@" parts
