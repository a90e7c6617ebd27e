#!/usr/bin/env bash
# Installs what building and testing Kestrin needs on Debian. Run as root, or
# as a user who may use sudo. Packages already present are left alone. The
# Windows cross build (MinGW-w64) and Wine are installed only when running as
# root; without them the Windows suite is skipped.
set -euo pipefail
packages=(cmake g++ make libgtest-dev python3 clang libclang-rt-14-dev gerbv
          nlohmann-json3-dev python3-jsonschema
          hershey-fonts-data tmux bc)
if [ "$(id -u)" -eq 0 ] && [ "${KESTRIN_SKIP_WINDOWS:-0}" != 1 ]; then
  packages+=(g++-mingw-w64-x86-64 wine64)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
