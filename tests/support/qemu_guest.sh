#!/usr/bin/env bash
# A Linux guest in QEMU (TCG) with a real kernel SCSI stack, for tests that run a program
# against real drives: Debian's kernel and the modules the test names, busybox, the
# program with the libraries it needs, and the test's own script as the guest's work.
# Source it (also under set -euo pipefail) and call:
#   guest_kernel_fetch [CACHE_DIR]
#                                 downloads Debian's kernel package into CACHE_DIR (apt-get
#                                 download, once); the test command's install step calls it,
#                                 so that no test reaches the network
#   guest_kernel [CACHE_DIR]      unpacks the fetched kernel package; returns 1 with a line
#                                 on stderr when none was fetched (the test then skips)
# CACHE_DIR defaults to $GUEST_KERNEL_CACHE, or ~/.cache/mo_tools/guest-kernel.
#   guest_initramfs OUT SCRIPT MODULES PROGRAM...
#                                 builds the initramfs OUT: busybox, the modules named in
#                                 MODULES (blank-separated, their dependencies added in the
#                                 order they load), each PROGRAM at its own path with the
#                                 libraries ldd lists, terminfo for "linux", and SCRIPT as
#                                 /test.sh. /init loads the modules, waits for the disks,
#                                 runs /test.sh and powers off; its status is printed as
#                                 "GUEST-EXIT N"
#   guest_start OUT_DIR INITRD QEMU_ARG...
#                                 boots the guest; the console is OUT_DIR/console, the
#                                 guest's second serial port (ttyS1) is a socket that
#                                 guest_send writes to, QMP a socket of guest_qmp
#   guest_wait TEXT [SECONDS]     until TEXT stands in the console (default 60 s)
#   guest_send TEXT               writes TEXT (printf %b escapes) to the guest's ttyS1
#   guest_qmp JSON...             QMP commands in turn; prints the replies
#   guest_end [SECONDS]           waits for the guest to power off; its script's status
#   guest_stop                    ends QEMU by its process id (trap it on EXIT)
# The guest script sees the disks as /dev/sdX; guest_disk MODEL (defined in the guest)
# prints the sd name whose model is MODEL.

GUEST_DIR=""
GUEST_PID=""
GUEST_KERNEL_ROOT=""
GUEST_VMLINUZ=""

GUEST_KERNEL_CACHE=${GUEST_KERNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mo_tools/guest-kernel}

# The generic kernel's package name (the cloud one has no USB).
guest_kernel_name() {
  apt-cache depends linux-image-amd64 2> /dev/null | sed -n '/.*Depends: \(linux-image-[0-9].*\)/{s//\1/p;q}'
}

guest_kernel_fetch() {
  local cache=${1:-$GUEST_KERNEL_CACHE} name
  name=$(guest_kernel_name)
  if [ -z "$name" ]; then
    echo "guest_kernel_fetch: apt-cache knows no linux-image-amd64" >&2
    return 1
  fi
  mkdir -p "$cache"
  [ -n "$(find "$cache" -maxdepth 1 -name "${name}_*.deb" -print -quit)" ] && return 0
  (cd "$cache" && apt-get download "$name" > "$cache/download.log" 2>&1) || {
    echo "guest_kernel_fetch: apt-get download $name failed: $(tail -n 1 "$cache/download.log")" >&2
    return 1
  }
}

guest_kernel() {
  local cache=${1:-$GUEST_KERNEL_CACHE} name deb
  name=$(guest_kernel_name)
  deb=""
  [ -n "$name" ] && [ -d "$cache" ] && deb=$(find "$cache" -maxdepth 1 -name "${name}_*.deb" -print -quit)
  if [ -z "$deb" ]; then
    echo "guest_kernel: no kernel package ${name:-linux-image-*} in $cache (scripts/deps.sh test fetches it)" >&2
    return 1
  fi
  GUEST_KERNEL_ROOT="$cache/root-${name}"
  if [ ! -d "$GUEST_KERNEL_ROOT/lib/modules" ]; then
    rm -rf "$GUEST_KERNEL_ROOT.tmp"
    dpkg-deb -x "$deb" "$GUEST_KERNEL_ROOT.tmp" || return 1
    mv "$GUEST_KERNEL_ROOT.tmp" "$GUEST_KERNEL_ROOT"
  fi
  GUEST_VMLINUZ=$(find "$GUEST_KERNEL_ROOT/boot" -name 'vmlinuz-*' -print -quit)
  [ -f "$GUEST_VMLINUZ" ]
}

# The module file of NAME (dashes and underscores alike), or nothing when it is built in.
guest_module_file() {
  local pattern=${1//[-_]/[-_]}
  find "$GUEST_KERNEL_ROOT/lib/modules" -name "$pattern.ko*" -print -quit
}

# Prints the modules of $@ with every dependency before the module that needs it.
guest_module_order() {
  local name file deps dep
  for name in "$@"; do
    [[ " $GUEST_ORDER_SEEN " == *" ${name//-/_} "* ]] && continue
    GUEST_ORDER_SEEN+=" ${name//-/_}"
    file=$(guest_module_file "$name")
    [ -n "$file" ] || continue
    # The module's .modinfo section: NUL-separated key=value strings.
    deps=$(tr '\0' '\n' < "$file" | sed -n '/^depends=/{s///p;q}')
    for dep in ${deps//,/ }; do guest_module_order "$dep"; done
    echo "$file"
  done
}

guest_copy_program() {
  local root=$1 program=$2 lib
  mkdir -p "$root$(dirname "$program")"
  cp "$program" "$root$program"
  for lib in $(ldd "$program" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
}

guest_initramfs() {
  local out script=$2 modules=$3 root file busybox
  out=$(realpath -m "$1")
  shift 3
  busybox=$(command -v busybox) || { echo "guest_initramfs: busybox is missing" >&2; return 1; }
  root=$(mktemp -d)
  mkdir -p "$root"/{bin,dev,proc,sys,tmp,mnt,modules,lib/terminfo/l}
  cp "$busybox" "$root/bin/busybox"
  cp /lib/terminfo/l/linux "$root/lib/terminfo/l/"
  GUEST_ORDER_SEEN=""
  for file in $(guest_module_order $modules); do
    cp "$file" "$root/modules/"
    echo "/modules/$(basename "$file")" >> "$root/modules/order"
  done
  for file in "$@"; do guest_copy_program "$root" "$file"; done
  cp "$script" "$root/test.sh"
  cat > "$root/init" << 'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin TERMINFO=/lib/terminfo
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in $(cat /modules/order); do insmod "$m" 2> /dev/null; done
guest_disk() {
  local d
  for d in /sys/block/sd*; do
    [ "$(cat "$d/device/model" 2> /dev/null | sed 's/ *$//')" = "$1" ] && { basename "$d"; return 0; }
  done
  return 1
}
# The disks come up a moment after their adapter's module.
n=${GUEST_DISKS:-1}
for i in $(seq 200); do [ "$(ls -d /sys/block/sd* 2> /dev/null | wc -l)" -ge "$n" ] && break; sleep 0.05; done
echo "GUEST-READY"
. /test.sh
echo "GUEST-EXIT $?"
poweroff -f
EOF
  chmod +x "$root/init"
  (cd "$root" && find . | busybox cpio -o -H newc 2> /dev/null | gzip -1 > "$out")
  rm -rf "$root"
}

guest_start() {
  local dir=$1 initrd=$2
  shift 2
  GUEST_DIR=$dir
  mkdir -p "$dir"
  qemu-system-x86_64 -accel tcg -m 512 -nodefaults -no-reboot -display none \
    -kernel "$GUEST_VMLINUZ" -initrd "$initrd" \
    -append "console=ttyS0 panic=-1 quiet GUEST_DISKS=${GUEST_DISKS:-1}" \
    -chardev "file,id=console,path=$dir/console" -serial chardev:console \
    -chardev "socket,id=tty1,path=$dir/tty1.sock,server=on,wait=off" -serial chardev:tty1 \
    -qmp "unix:$dir/qmp.sock,server=on,wait=off" \
    "$@" < /dev/null > "$dir/qemu.log" 2>&1 &
  GUEST_PID=$!
  for _ in $(seq 100); do
    [ -S "$dir/qmp.sock" ] && return 0
    kill -0 "$GUEST_PID" 2> /dev/null || break
    sleep 0.05
  done
  echo "guest_start: QEMU did not start: $(cat "$dir/qemu.log")" >&2
  return 1
}

guest_wait() {
  local text=$1 seconds=${2:-60} deadline
  deadline=$(($(date +%s) + seconds))
  while ! grep -qF -- "$text" "$GUEST_DIR/console" 2> /dev/null; do
    kill -0 "$GUEST_PID" 2> /dev/null || return 1
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

guest_send() {
  printf '%b' "$1" | socat -t 0.2 - "UNIX-CONNECT:$GUEST_DIR/tty1.sock" > /dev/null 2>&1
}

guest_qmp() {
  local input='{"execute":"qmp_capabilities"}' command
  for command in "$@"; do input+=$'\n'"$command"; done
  # The greeting and the capabilities' reply come first; one reply line per command after.
  printf '%s\n' "$input" | socat -t 1 - "UNIX-CONNECT:$GUEST_DIR/qmp.sock" 2> /dev/null | tail -n +3
}

guest_end() {
  local seconds=${1:-120} deadline
  deadline=$(($(date +%s) + seconds))
  while kill -0 "$GUEST_PID" 2> /dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "guest_end: the guest ran longer than ${seconds}s" >&2; return 1; }
    sleep 0.1
  done
  wait "$GUEST_PID" 2> /dev/null || true
  GUEST_PID=""
  local status
  status=$(tr -d '\r' < "$GUEST_DIR/console" | sed -n 's/^GUEST-EXIT \([0-9]*\).*/\1/p')
  echo "${status:-255}"
}

guest_stop() {
  if [ -n "$GUEST_PID" ]; then
    kill "$GUEST_PID" 2> /dev/null || true
    wait "$GUEST_PID" 2> /dev/null || true
    GUEST_PID=""
  fi
  return 0
}
