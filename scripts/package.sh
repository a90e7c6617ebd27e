#!/usr/bin/env bash
# Builds the two packages into dist/ (or the folder given):
#   kestrin_<version>_<arch>.deb            the Debian package: /usr/bin/kestrin,
#                                           the font in /usr/share/kestrin, the
#                                           manual page, README and examples in
#                                           /usr/share/doc/kestrin; its Depends
#                                           computed by dpkg-shlibdeps
#   kestrin-<version>-windows-x86_64.zip    kestrin.exe (MinGW-w64 cross build)
#                                           with font.xml beside it, README,
#                                           licences and examples
# The version is the one of src/library/version.h. The Debian build uses
# Debian's compiler and linker flags (dpkg-buildflags, every hardening
# option) and insists on libedit. The builds live in build-package/deb and
# build-win (the Windows build of scripts/test-windows.sh, configured the
# same way, so a test run cross-builds once).
#
#   scripts/package.sh [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
jobs=$(nproc 2>/dev/null || echo 2)

missing=()
need() { command -v "$1" >/dev/null || missing+=("$2"); }
need cmake cmake
need g++ g++
need make make
need pkg-config pkg-config
need dpkg-buildflags dpkg-dev
need dpkg-shlibdeps dpkg-dev
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
[ -e /usr/include/histedit.h ] || missing+=(libedit-dev)
if [ ${#missing[@]} -ne 0 ]; then
  packages=$(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')
  echo "FAILED: building the packages needs the Debian packages: $packages"
  echo "  apt-get install -y --no-install-recommends $packages"
  exit 1
fi

echo "== the Debian package (build-package/deb)"
# Every hardening flag Debian knows (bind now included).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package/deb -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DKESTRIN_TESTS=OFF -DKESTRIN_LIBEDIT=ON -DKESTRIN_DEBIAN_LAYOUT=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-package/deb -j"$jobs"
rm -f build-package/deb/*.deb
(cd build-package/deb && cpack -G DEB)

echo "== the Windows zip (build-win)"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF
cmake --build build-win -j"$jobs"
rm -f build-win/*.zip
(cd build-win && cpack -G ZIP)

mkdir -p "$out"
for package in build-package/deb/*.deb build-win/*.zip; do
  cp "$package" "$out"/
  echo "made $out/$(basename "$package")"
done
