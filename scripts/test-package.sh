#!/usr/bin/env bash
# Builds both packages with scripts/package.sh and proves them as their users
# would meet them:
#   deb.lintian       lintian reports no error (its warnings are printed)
#   deb.install       in a fresh Debian bookworm root (debootstrap
#                     --variant=minbase, made here in build-package/test/root
#                     and entered with chroot), apt-get installs the .deb and
#                     the libraries its Depends name
#   deb.help          kestrin -H there, with no GorvexFont and no font.xml in
#                     the current folder: the font is found in /usr/share/kestrin
#   deb.manual        man -w kestrin finds the installed page, and man renders
#                     it without a warning
#   deb.session       a session on the installed example library: List, Test,
#                     Save As into the current folder, Open, Plot, View
#   deb.check         kestrin -C -W on the installed example library: clean
#   deb.docs          every file the installed README links to is installed
#                     beside it, and the report's schema in /usr/share/kestrin
#   deb.remove        apt-get remove --autoremove leaves no file behind that
#                     the install added
#   zip.wine          the zip unpacked into a scratch folder; kestrin.exe under
#                     Wine, started from another folder with no GorvexFont,
#                     finds font.xml beside itself and plots the example
#                     library, and its layer files are those the .deb's
#                     kestrin plots (but for the time stamp and line ends);
#                     the zip holds every file its README links to
# The root needs a Debian mirror (the one of /etc/apt/sources.list.d, or
# KESTRIN_FRESH_MIRROR) and about a minute to bootstrap. Ends with
# "packages: N passed, N failed, N skipped". A missing tool fails the run as
# root (scripts/install-deps.sh installs every one) and skips it (77)
# otherwise; the fresh root needs root.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD

missing=()
for tool in dpkg-deb lintian debootstrap unshare chroot wine wineboot wineserver unzip \
            x86_64-w64-mingw32-g++-posix dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "FAILED: not installed: ${missing[*]} (scripts/install-deps.sh installs them)"
    exit 1
  fi
  echo "SKIPPED: the package proofs need ${missing[*]}; scripts/install-deps.sh installs them"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the package proofs bootstrap a Debian root and chroot into it, which needs root"
  exit 77
fi

work=$top/build-package/test
rm -rf "$work"
mkdir -p "$work"
if ! bash scripts/package.sh "$work/dist" >"$work/package.log" 2>&1; then
  tail -n 30 "$work/package.log"
  echo "FAILED: scripts/package.sh (log: $work/package.log)"
  echo "packages: 0 passed, 1 failed, 0 skipped"
  exit 1
fi
deb=$(ls "$work"/dist/*.deb)
zip=$(ls "$work"/dist/*.zip)
echo "built $(basename "$deb") and $(basename "$zip")"

passed=0 failed=0
# check <name> <command>...: one proof; its output is kept in $work/<name>.log.
check() {
  local name=$1; shift
  if "$@" >"$work/$name.log" 2>&1; then
    echo "PASS $name"; passed=$((passed + 1))
  else
    echo "FAIL $name"; failed=$((failed + 1))
    sed 's/^/    /' "$work/$name.log" | tail -n 30
  fi
}
finish() {
  echo "packages: $passed passed, $failed failed, 0 skipped"
  [ "$failed" -eq 0 ]
  exit
}

lintian_check() {
  lintian --allow-root --display-info "$deb"
  local status=$?
  echo "lintian exit status $status"
  ! lintian --allow-root "$deb" | grep -q '^E: ' && [ "$status" -eq 0 ]
}
check deb.lintian lintian_check
sed 's/^/    /' "$work/deb.lintian.log"

# ---- the .deb in a fresh root
root=$work/root
mirror=${KESTRIN_FRESH_MIRROR:-$(sed -n 's/^URIs: *\([^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}

# Runs a command as root inside the fresh root, with its own /proc, /sys and
# /dev, unmounted when it ends; no variable of this environment goes in.
in_root() {
  unshare --mount --fork bash -c '
    set -e
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount -t sysfs sys "$root/sys"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
  ' _ "$root" "$@"
}

make_root() {
  debootstrap --variant=minbase bookworm "$root" "$mirror" || return 1
  # The host's package settings the mirror needs (an archive snapshot's
  # Release files may be past their Valid-Until date).
  if [ "$(apt-config dump Acquire::Check-Valid-Until 2>/dev/null)" = 'Acquire::Check-Valid-Until "false";' ]; then
    echo 'Acquire::Check-Valid-Until "false";' > "$root/etc/apt/apt.conf.d/90kestrin-test"
  fi
  # man-db is what a user reads manual pages with; it is there before the
  # package comes, so that removing the package is measured against it.
  in_root apt-get -q update &&
    in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends install man-db
}
echo "bootstrapping Debian bookworm (minbase) from $mirror (log: $work/root.log)"
if ! make_root >"$work/root.log" 2>&1; then
  tail -n 20 "$work/root.log"
  echo "FAILED: the fresh root could not be made (log: $work/root.log)"
  failed=$((failed + 1))
  finish
fi

# Every path of the root but the package manager's state, caches and logs,
# and the scratch space.
snapshot() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune \
    -o -print | LC_ALL=C sort
}
snapshot > "$work/before.txt"
cp "$deb" "$root/tmp/"
check deb.install in_root env DEBIAN_FRONTEND=noninteractive \
  apt-get -q -y --no-install-recommends install "/tmp/$(basename "$deb")"

mkdir -p "$root/tmp/session"
help_check() {
  local said
  said=$(in_root sh -c 'cd /tmp/session && kestrin -H'); local status=$?
  printf '%s\n' "$said"
  [ "$status" -eq 0 ] && printf '%s\n' "$said" | grep -q '^  Kestrin \[switches\] \[libname\[.fpl\]\]$' &&
    printf '%s\n' "$said" | grep -q -- '-S<name>   Run script <name>'
}
check deb.help help_check

manual_check() {
  local where warnings
  where=$(in_root man -w kestrin) || return 1
  echo "man -w kestrin: $where"
  [ "$where" = /usr/share/man/man1/kestrin.1.gz ] || return 1
  warnings=$(in_root env MANWIDTH=80 man --warnings kestrin 2>&1 >/dev/null)
  echo "man --warnings kestrin: ${warnings:-no warnings}"
  [ -z "$warnings" ] && in_root sh -c 'MANWIDTH=80 man kestrin | grep -q "^EXIT STATUS"'
}
check deb.manual manual_check

session_check() {
  local said
  said=$(printf 'List\nTest /usr/share/doc/kestrin/examples/parts\nSave parts\nOpen parts\nPlot\nView\nQuit\n' |
         in_root sh -c 'cd /tmp/session && kestrin /usr/share/doc/kestrin/examples/parts'); local status=$?
  printf '%s\n' "$said"
  echo "exit status $status; files: $(ls "$root/tmp/session" | tr '\n' ' ')"
  [ "$status" -eq 0 ] &&
    printf '%s\n' "$said" | grep -q '^File: /usr/share/doc/kestrin/examples/parts.fpl, 6 entries$' &&
    printf '%s\n' "$said" | grep -q '6 footprints found in "/usr/share/doc/kestrin/examples/parts.fpl"' &&
    [ "$(printf '%s\n' "$said" | grep -c ' plotted$')" -eq 12 ] &&   # Plot's 6, View's 6
    cmp -s "$root/tmp/session/parts.fpl" "$top/examples/parts.fpl" &&
    [ -s "$root/tmp/session/parts_Top.gbr" ] && [ -s "$root/tmp/session/parts_Silk.gbr" ] &&
    printf '%s\n' "$said" | grep -q '^  parts.svg written, 6 footprints drawn$' &&
    grep -q '^<svg ' "$root/tmp/session/parts.svg" &&
    ! ls "$root"/tmp/session/Kestrin* 2>/dev/null
}
check deb.session session_check

check_mode_check() {
  local said
  said=$(in_root kestrin -C -W /usr/share/doc/kestrin/examples/parts); local status=$?
  printf '%s\n' "$said"
  [ "$status" -eq 0 ] && [ "$said" = "/usr/share/doc/kestrin/examples/parts.fpl: 6 footprints, 0 errors, 0 warnings, 0 duplicates, 0 case matches" ]
}
check deb.check check_mode_check

# Every file the README links to (a relative link, as a reader of the
# installed README follows it) is installed beside it.
readme_links() {
  grep -o '](\([^)#]*\))' "$1" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' | sort -u
}
docs_check() {
  local doc=$root/usr/share/doc/kestrin link missing=0 count=0
  [ -f "$doc/README.md" ] || { echo "no README.md in /usr/share/doc/kestrin"; return 1; }
  while read -r link; do
    count=$((count + 1))
    if [ -f "$doc/$link" ]; then echo "installed: $link"; else echo "missing: $link"; missing=1; fi
  done < <(readme_links "$doc/README.md")
  [ -f "$root/usr/share/kestrin/check-report.schema.json" ] || { echo "missing: /usr/share/kestrin/check-report.schema.json"; missing=1; }
  [ "$count" -gt 0 ] && [ "$missing" -eq 0 ]
}
check deb.docs docs_check

remove_check() {
  in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y remove --autoremove kestrin || return 1
  snapshot > "$work/after.txt"
  echo "left behind or gone, against the root before the install:"
  diff "$work/before.txt" "$work/after.txt" && ! in_root dpkg -s kestrin >/dev/null 2>&1
}
check deb.remove remove_check

# ---- the zip under Wine
wine_check() {
  local unpacked=$work/win/unpacked elsewhere=$work/win/elsewhere
  mkdir -p "$unpacked" "$elsewhere"
  unzip -q "$zip" -d "$unpacked" || return 1
  local folder; folder=$(ls -d "$unpacked"/*/)
  ls -R "$unpacked"
  for file in kestrin.exe font.xml README.md copyright FONT-LICENSE examples/parts.fpl examples/board.fpc \
              $(readme_links "$folder/README.md"); do
    [ -f "$folder/$file" ] || { echo "missing from the zip: $file"; return 1; }
  done
  export WINEPREFIX=$work/win/prefix WINEDEBUG=-all WINEARCH=win64
  unset GorvexFont
  wineboot -i >/dev/null 2>&1
  local said
  said=$(cd "$elsewhere" && printf 'Plot\nQuit\n' | wine "$folder/kestrin.exe" "$folder/examples/parts" | tr -d '\r')
  local status=$?
  wineserver -k >/dev/null 2>&1
  printf '%s\n' "$said"
  [ "$status" -eq 0 ] && [ "$(printf '%s\n' "$said" | grep -c ' plotted$')" -eq 6 ] || return 1
  local layers=0 gbr
  for gbr in "$folder"/examples/parts_*.gbr; do
    layers=$((layers + 1))
    # The time stamp line differs, and Windows ends lines with CR LF.
    if ! diff <(tr -d '\r' < "$gbr" | grep -v '^G04 Generated by') \
              <(grep -v '^G04 Generated by' "$root/tmp/session/$(basename "$gbr")") >/dev/null; then
      echo "$(basename "$gbr") differs from the .deb's plot"; return 1
    fi
  done
  echo "$layers layer files, the same as the .deb's plot"
  [ "$layers" -ge 2 ] && ! ls "$elsewhere"/* 2>/dev/null
}
check zip.wine wine_check

finish
