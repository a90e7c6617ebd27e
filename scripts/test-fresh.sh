#!/usr/bin/env bash
# Tries the README's two commands as a new user would: in a freshly
# bootstrapped minimal Debian bookworm (debootstrap --variant=minbase, nothing
# else installed), as root, on a clone of the committed tree (HEAD; changes
# not committed are not in it) in root's home. Prints each command's result and the test
# run's summary, and exits non-zero when either failed.
#
#   scripts/test-fresh.sh [--cores N] [--without PACKAGE]... [--reuse]
#
#   --cores N          run both commands on N cores (taskset)
#   --without PACKAGE  make PACKAGE impossible to install in the root (apt pin
#                      priority -1; removed first when installed), to show how
#                      the run fails without it
#   --reuse            use the root of an earlier run instead of a new one
#                      (faster; the root keeps what that run installed)
#
# Not part of scripts/test.sh: it takes as long as the test run itself. Needs
# root, debootstrap (Debian package) and git; the root is build-fresh/root,
# and the commands' output goes to build-fresh/run.log and build-fresh/test.log.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
cores=
without=()
reuse=0
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --without) without+=("$2"); shift 2 ;;
    --reuse) reuse=1; shift ;;
    *) echo "unknown option: $1"; exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then echo "FAILED: scripts/test-fresh.sh must run as root (debootstrap, chroot)"; exit 1; fi
for tool in debootstrap git unshare chroot; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

out=$top/build-fresh
root=$out/root
mkdir -p "$out"
mirror=${KESTRIN_FRESH_MIRROR:-$(sed -n 's/^URIs: *\([^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}

if [ "$reuse" -eq 0 ] || [ ! -x "$root/bin/bash" ]; then
  rm -rf "$root"
  echo "bootstrapping Debian bookworm (minbase) from $mirror into $root (log: $out/debootstrap.log)"
  if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1; then
    tail -n 20 "$out/debootstrap.log"; echo "FAILED: debootstrap (log: $out/debootstrap.log)"; exit 1
  fi
fi
# The host's own package settings that the mirror needs (an archive
# snapshot's Release files may be past their Valid-Until date).
if [ "$(apt-config dump Acquire::Check-Valid-Until 2>/dev/null)" = 'Acquire::Check-Valid-Until "false";' ]; then
  echo 'Acquire::Check-Valid-Until "false";' > "$root/etc/apt/apt.conf.d/90kestrin-fresh"
fi
# The certificate authorities added to the host (a network that inspects TLS
# has its own), so that the root reaches the package registries as the host
# does; the ca-certificates package adds them to the root's store.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
rm -f "$root/etc/apt/preferences.d/kestrin-without"
for package in "${without[@]}"; do
  printf 'Package: %s\nPin: version *\nPin-Priority: -1\n\n' "$package" >> "$root/etc/apt/preferences.d/kestrin-without"
done

# The clone lives in root's home, as a new user's would: a folder of mode
# 0700 that no other user may enter.
checkout=$root/root/kestrin
rm -rf "$checkout" "$root/work"
mkdir -p "$root/root"
chmod 0700 "$root/root"
git clone -q --no-checkout "$top" "$checkout"
git -C "$checkout" checkout -q "$(git rev-parse HEAD)"
echo "tree: $(git log -1 --format='%h %s' HEAD | cut -c1-72)"

# Runs a command as root inside the fresh root: its own mounts of /proc, /dev
# and /dev/pts (so that a terminal can be opened), gone when it ends.
in_root() {
  local pin=()
  [ -n "$cores" ] && pin=(taskset -c "0-$((cores - 1))")
  unshare --mount --fork "${pin[@]}" bash -c '
    set -e
    root=$1; shift
    # The root made a mount point of its own, as / is on a real machine, so
    # that a mount namespace started inside it (the package test) can work.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=xterm LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
  ' _ "$root" "$@"
}

if [ -x "$root/usr/sbin/update-ca-certificates" ]; then
  in_root update-ca-certificates >/dev/null 2>&1 || true
fi
if [ ${#without[@]} -ne 0 ]; then
  in_root apt-get -q -y purge "${without[@]}" >"$out/without.log" 2>&1 || true
  echo "made impossible to install: ${without[*]}"
fi

status=0
echo "\$ scripts/run.sh   (Quit typed at the prompt; log: $out/run.log)"
set +e
printf 'Quit\n' | in_root bash -c 'cd /root/kestrin && scripts/run.sh' >"$out/run.log" 2>&1
run_status=$?
set -e
if grep -q 'Kestrin - a Librarian for Gorvex' "$out/run.log"; then
  before=$(sed -n '/Kestrin - a Librarian for Gorvex/q;p' "$out/run.log" | grep -cv '^$' || true)
  echo "  reached the banner after $before line(s) of its own; exit status $run_status"
  [ "$run_status" -eq 0 ] || status=1
else
  echo "  FAILED: no banner (exit status $run_status); the last lines:"
  tail -n 20 "$out/run.log" | sed 's/^/    /'
  status=1
fi

echo "\$ scripts/test.sh   (log: $out/test.log)"
set +e
in_root bash -c 'cd /root/kestrin && scripts/test.sh' </dev/null >"$out/test.log" 2>&1
test_status=$?
set -e
echo "  exit status $test_status; its summary:"
if grep -q '^== summary' "$out/test.log"; then
  sed -n '/^== summary/,$p' "$out/test.log" | sed 's/^/    /'
else
  tail -n 30 "$out/test.log" | sed 's/^/    /'
fi
[ "$test_status" -eq 0 ] || status=1
exit $status
