#!/usr/bin/env bash
# Installs, on Debian, what building and testing Kestrin needs: every command
# the test suites call. Run as root, or as a user who may use sudo; any other
# user gets the list of missing packages and the one apt-get line that
# installs them (and status 1). Packages already present are left alone.
# Afterwards every command (or file) of the table is checked, and a missing
# one fails the script, naming it. KESTRIN_SKIP_WINDOWS=1 leaves out the
# Windows cross build and Wine. Last, the npm packages of tests/package.json
# go into tests/node_modules, at the versions of its lock file.
set -euo pipefail

packages=()   # in the order of the table
provides=()   # "package: what must be there afterwards" for the final check

# need <Debian package> <command or absolute path (glob)>...
need() {
  local package=$1; shift
  packages+=("$package")
  local what
  for what in "$@"; do provides+=("$package $what"); done
}

need cmake                 cmake
need g++                   g++
need make                  make
need python3               python3
need libgtest-dev          /usr/include/gtest/gtest.h
need clang                 clang++
need libclang-rt-14-dev    '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
need gerbv                 gerbv
need hershey-fonts-data    /usr/share/hershey-fonts/rowmans.jhf
need tmux                  tmux
need bc                    bc
need nlohmann-json3-dev    /usr/include/nlohmann/json.hpp
need python3-jsonschema    /usr/lib/python3/dist-packages/jsonschema/__init__.py
need pkg-config            pkg-config
need libedit-dev           /usr/include/histedit.h
# KiCad's pcbnew Python module (run under Debian's /usr/bin/python3) and the
# picture comparison of the KiCad export test
need kicad                 /usr/lib/python3/dist-packages/pcbnew.py
# KiCad's own footprint library: the import is proven on all of it
need kicad-footprints      /usr/share/kicad/footprints/Resistor_SMD.pretty/R_0603_1608Metric.kicad_mod
need python3-numpy         /usr/lib/python3/dist-packages/numpy/__init__.py
need python3-pil           /usr/lib/python3/dist-packages/PIL/__init__.py
# The manual page's lint, and the packages (scripts/package.sh) with their
# proofs: lintian, a fresh Debian root made by debootstrap, unzip for the zip.
need groff-base             groff
need mandoc                mandoc
need man-db                man
need dpkg-dev              dpkg-shlibdeps dpkg-buildflags
need lintian               lintian
need debootstrap           debootstrap
need unzip                 unzip
need git                   git
# View's picture: rendered alone by rsvg-convert and opened by headless Chromium
command -v rsvg-convert >/dev/null || need librsvg2-bin rsvg-convert
command -v chromium >/dev/null || need chromium chromium
# Node.js and npm from Debian, unless the machine has them already: a
# Node.js build that bundles its own npm conflicts with Debian's npm package.
command -v node >/dev/null || need nodejs node
command -v npm >/dev/null || need npm npm
if [ "${KESTRIN_SKIP_WINDOWS:-0}" != 1 ]; then
  need g++-mingw-w64-x86-64  x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump
  # wine64 is the 64-bit loader; the wine package holds the wine, wineboot
  # and wineserver commands that start it.
  need wine64
  need wine                  wine wineboot wineserver
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

apt_install=(apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends)
if [ ${#missing[@]} -ne 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These Debian packages are missing: ${missing[*]}"
      echo "Install them as root with:"
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -q update || { echo "FAILED: apt-get update"; exit 1; }
  if ! "${sudo_cmd[@]}" "${apt_install[@]}" "${missing[@]}"; then
    # apt-get refuses the whole list for one package; name the ones it has
    # no version of.
    unavailable=()
    for p in "${missing[@]}"; do
      candidate=$(apt-cache policy "$p" 2>/dev/null | sed -n 's/^ *Candidate: //p')
      [ -n "$candidate" ] && [ "$candidate" != "(none)" ] || unavailable+=("$p")
    done
    echo "FAILED: apt-get could not install ${unavailable[*]:-${missing[*]}}"
    exit 1
  fi
fi

absent=()
for entry in "${provides[@]}"; do
  package=${entry%% *} what=${entry#* }
  if [ "${what#/}" != "$what" ]; then
    compgen -G "$what" >/dev/null || absent+=("$what (package $package)")
  else
    command -v "$what" >/dev/null || absent+=("$what (package $package)")
  fi
done
if [ ${#absent[@]} -ne 0 ]; then
  printf 'FAILED: %s is not installed\n' "${absent[@]}"
  exit 1
fi
echo "every package is installed: ${packages[*]}"
# The npm Gerber readers the tests compare, and puppeteer-core, which drives
# the system's Chromium in the page tests (it downloads no browser), at the
# versions of the lock file.
if ! (cd "$(dirname "$0")/../tests" && npm ci --no-audit --no-fund --loglevel=error); then
  echo "FAILED: npm ci in tests/ could not install the npm packages of tests/package-lock.json"
  exit 1
fi
# The SARIF multitool's native program: its package sets the mode in an
# install script, which npm may leave unrun.
chmod u+x "$(dirname "$0")/../tests/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool" 2>/dev/null || true
echo "npm packages installed in tests/node_modules"
