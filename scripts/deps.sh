#!/usr/bin/env bash
# Installs what the build (and, with "test", the checkers) need and is missing.
# Usage: scripts/deps.sh build|test
set -euo pipefail
build_pkgs=(cmake g++ make pkg-config libncurses-dev libblkid-dev googletest libgtest-dev help2man)
test_pkgs=(tmux dosfstools mtools fdisk util-linux udftools 7zip nasm qemu-system-x86 attr clang libclang-rt-14-dev locales hyperfine)
test_pkgs+=(gdisk)  # gdisk -l tells whether a stale GPT survives a new layout
test_pkgs+=(socat)  # the QEMU boot harness (tests/support/qemu_boot.sh) speaks to the monitor socket
test_pkgs+=(python3)  # the report test reads the JSON report
test_pkgs+=(strace)  # counts how often an installation reads a directory, and where zepset's cut test flushes
# The Debian package test: cpack's dependency list (dpkg-shlibdeps, file), lintian, groff.
test_pkgs+=(dpkg-dev file lintian groff-base)
test_pkgs+=(devscripts)  # hardening-check: the packaged programs carry the distribution's hardening
test_pkgs+=(busybox-static)  # the guest of tests/support/qemu_guest.sh runs on it
test_pkgs+=(dmsetup)  # the real-drive guest makes a device-mapper volume with it (busybox has none)
want=("${build_pkgs[@]}")
[ "${1:-build}" = test ] && want+=("${test_pkgs[@]}")
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/deps.sh: missing packages (${missing[*]}); run as root or install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The real-drive test boots Debian's kernel in QEMU: fetched here, with the packages, so
# that the tests themselves never reach the network. Without it that test skips.
if [ "${1:-build}" = test ]; then
  . "$(dirname "$0")/../tests/support/qemu_guest.sh"
  guest_kernel_fetch || echo "scripts/deps.sh: no guest kernel; the real-drive test will skip" >&2
fi
