#!/usr/bin/env bash
# Boots disk images in QEMU (TCG, no display, disks opened with snapshot=on so the images stay
# as they were) and reads the 80x25 VGA text page back through the monitor. Every run has its
# own temporary directory for the monitor socket and the page dumps, so runs go in parallel.
#
# Run it with steps:
#   qemu_boot.sh [--timeout SECONDS] --disk IMG [--geometry C,H,S] [--disk IMG2 ...] STEP...
#   STEP: --wait TEXT           until TEXT is on the screen
#         --wait-count N TEXT   until TEXT is on the screen N times or more
#         --key KEY             press KEY (a QEMU sendkey name: ret, spc, a, ...)
# It prints the last screen read (25 lines) on standard output and exits 0 when every wait was
# met, 1 when one timed out, 2 on a usage error or when QEMU did not start.
# --geometry gives the preceding disk the cylinders, heads and sectors per track that the BIOS
# reports for it (int 13h function 08h). A wait gives up after --timeout seconds (20 unless
# told). A machine that resets itself ends QEMU (-no-reboot).
#
# Or source it (also under set -euo pipefail) and call qemu_boot_start, qemu_boot_wait,
# qemu_boot_key, qemu_boot_screen and qemu_boot_stop yourself, with
# `trap qemu_boot_stop EXIT`.

QEMU_BOOT_DIR=""
QEMU_BOOT_PID=""
QEMU_BOOT_SCREEN=""

# qemu_boot_start IMG[@C,H,S]...: starts QEMU with the images as the first, second, ... hard
# disk and waits for its monitor. Returns 2 (with QEMU's own words on stderr) when it fails.
qemu_boot_start() {
  local args=() i=0 given image geometry device c h s
  [ $# -ge 1 ] || { echo "qemu_boot_start: no disk image" >&2; return 2; }
  command -v qemu-system-i386 > /dev/null || { echo "qemu_boot_start: qemu-system-i386 is missing" >&2; return 2; }
  command -v socat > /dev/null || { echo "qemu_boot_start: socat is missing" >&2; return 2; }
  QEMU_BOOT_DIR=$(mktemp -d /tmp/qemu-boot-XXXXXX) || return 2
  for given in "$@"; do
    image=$given
    geometry=""
    if [[ $given =~ ^(.*)@([0-9]+,[0-9]+,[0-9]+)$ ]]; then
      image=${BASH_REMATCH[1]}
      geometry=${BASH_REMATCH[2]}
    fi
    [ -f "$image" ] || { echo "qemu_boot_start: $image is not a file" >&2; qemu_boot_stop; return 2; }
    # A comma in a -drive value is written twice.
    args+=(-drive "file=${image//,/,,},format=raw,if=none,id=disk$i,snapshot=on")
    device="ide-hd,drive=disk$i,bus=ide.$((i / 2)),unit=$((i % 2))"
    if [ -n "$geometry" ]; then
      IFS=, read -r c h s <<< "$geometry"
      device+=",lcyls=$c,lheads=$h,lsecs=$s"
    fi
    args+=(-device "$device")
    i=$((i + 1))
  done
  qemu-system-i386 -display none -nodefaults -vga std -accel tcg -no-reboot -m 16 \
    -monitor "unix:$QEMU_BOOT_DIR/monitor.sock,server=on,wait=off" "${args[@]}" \
    < /dev/null > "$QEMU_BOOT_DIR/qemu.log" 2>&1 &
  QEMU_BOOT_PID=$!
  for _ in $(seq 100); do
    [ -S "$QEMU_BOOT_DIR/monitor.sock" ] && return 0
    kill -0 "$QEMU_BOOT_PID" 2> /dev/null || break
    sleep 0.05
  done
  echo "qemu_boot_start: QEMU did not start:" >&2
  cat "$QEMU_BOOT_DIR/qemu.log" >&2
  qemu_boot_stop
  return 2
}

# qemu_boot_monitor COMMAND: one monitor command over its own connection.
qemu_boot_monitor() {
  printf '%s\n' "$1" | socat -t 0.1 - "UNIX-CONNECT:$QEMU_BOOT_DIR/monitor.sock" > /dev/null 2>&1
}

# qemu_boot_screen: prints the text page as 25 lines of 80 characters (control and non-ASCII
# cells as blanks). Returns 1 when the page could not be read.
qemu_boot_screen() {
  local dump="$QEMU_BOOT_DIR/page.bin"
  rm -f "$dump"
  # The file name in double quotes, or the monitor reads "/" as a division.
  qemu_boot_monitor "pmemsave 0xb8000 4000 \"$dump\"" || return 1
  for _ in $(seq 50); do
    [ "$(stat -c %s "$dump" 2> /dev/null)" = 4000 ] && break
    sleep 0.02
  done
  [ "$(stat -c %s "$dump" 2> /dev/null)" = 4000 ] || return 1
  # Every other byte is a character; the bytes between are colours.
  od -An -v -tu1 -w2 "$dump" | LC_ALL=C awk '{
    c = $1 + 0; if (c < 32 || c > 126) c = 32
    printf "%c", c
    if (NR % 80 == 0) printf "\n"
  }'
}

# qemu_boot_count TEXT SCREEN: how often TEXT stands in SCREEN read as one 2000-character line.
qemu_boot_count() {
  local rest=${2//$'\n'/} n=0
  while [[ $rest == *"$1"* ]]; do
    rest=${rest#*"$1"}
    n=$((n + 1))
  done
  echo "$n"
}

# qemu_boot_wait TEXT [COUNT [SECONDS]]: polls the screen until TEXT stands on it COUNT times
# (1 unless told), at most SECONDS (20 unless told). The last screen read is left in
# QEMU_BOOT_SCREEN. Returns 1 on a timeout or when QEMU has ended.
qemu_boot_wait() {
  local text=$1 count=${2:-1} seconds=${3:-20} deadline
  deadline=$(($(date +%s%N) + seconds * 1000000000))
  while :; do
    QEMU_BOOT_SCREEN=$(qemu_boot_screen) || QEMU_BOOT_SCREEN=""
    [ "$(qemu_boot_count "$text" "$QEMU_BOOT_SCREEN")" -ge "$count" ] && return 0
    kill -0 "$QEMU_BOOT_PID" 2> /dev/null || return 1
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# qemu_boot_key KEY: presses and releases KEY.
qemu_boot_key() { qemu_boot_monitor "sendkey $1"; }

# qemu_boot_stop: ends QEMU (by the monitor, then by its process id) and removes the directory.
qemu_boot_stop() {
  if [ -n "$QEMU_BOOT_PID" ]; then
    if kill -0 "$QEMU_BOOT_PID" 2> /dev/null; then
      qemu_boot_monitor quit || true
      for _ in $(seq 50); do
        kill -0 "$QEMU_BOOT_PID" 2> /dev/null || break
        sleep 0.02
      done
      kill -KILL "$QEMU_BOOT_PID" 2> /dev/null || true
    fi
    wait "$QEMU_BOOT_PID" 2> /dev/null || true
    QEMU_BOOT_PID=""
  fi
  if [ -n "$QEMU_BOOT_DIR" ]; then
    rm -rf "$QEMU_BOOT_DIR"
    QEMU_BOOT_DIR=""
  fi
  return 0
}

qemu_boot_main() {
  local timeout=20 disks=() steps=() status=0
  while [ $# -gt 0 ]; do
    case $1 in
      --timeout) timeout=$2; shift 2 ;;
      --disk) disks+=("$2"); shift 2 ;;
      --geometry)
        [ ${#disks[@]} -gt 0 ] || { echo "qemu_boot.sh: --geometry before any --disk" >&2; return 2; }
        disks[-1]+="@$2"
        shift 2 ;;
      --wait) steps+=("wait" 1 "$2"); shift 2 ;;
      --wait-count) steps+=("wait" "$2" "$3"); shift 3 ;;
      --key) steps+=("key" 0 "$2"); shift 2 ;;
      *) echo "qemu_boot.sh: unknown argument $1" >&2; return 2 ;;
    esac
  done
  [ ${#disks[@]} -gt 0 ] || { echo "qemu_boot.sh: no --disk" >&2; return 2; }
  trap qemu_boot_stop EXIT
  qemu_boot_start "${disks[@]}" || return 2
  local i
  for ((i = 0; i < ${#steps[@]}; i += 3)); do
    case ${steps[i]} in
      wait)
        if ! qemu_boot_wait "${steps[i + 2]}" "${steps[i + 1]}" "$timeout"; then
          echo "qemu_boot.sh: \"${steps[i + 2]}\" not seen ${steps[i + 1]} time(s) within ${timeout}s" >&2
          status=1
          break
        fi ;;
      key) qemu_boot_key "${steps[i + 2]}" ;;
    esac
  done
  printf '%s\n' "$QEMU_BOOT_SCREEN"
  return $status
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  qemu_boot_main "$@"
  exit $?
fi
