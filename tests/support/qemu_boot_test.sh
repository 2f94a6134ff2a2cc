#!/usr/bin/env bash
# The QEMU boot harness itself: sourced under set -euo pipefail it boots, types and stops
# without leaving a process or a directory behind; run as a command, two machines boot side by
# side, a text that never comes gives exit 1 within the bound, and bad calls give exit 2.
set -euo pipefail
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
harness="$SOURCE_DIR/tests/support/qemu_boot.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A boot sector that prints "READY <MARK>:" and then echoes every key it gets.
cat > "$work/echo.asm" << 'ASM'
        bits 16
        org 0x7C00
        xor ax, ax
        mov ds, ax
        mov si, ready
        call puts
next:   xor ah, ah
        int 0x16
        call putc
        jmp short next
%include "boot_print.inc"
ready:  db "READY ", MARK, ":", 0
        times 510 - ($ - $$) db 0
        db 0x55, 0xAA
ASM
for mark in A B; do
  nasm -f bin -I "$SOURCE_DIR/tests/support/" -DMARK="\"$mark\"" -o "$work/$mark.img" "$work/echo.asm"
  truncate -s 1M "$work/$mark.img"
done

# Sourced: the functions, keys typed through the monitor, and a clean stop.
(
  # shellcheck source=qemu_boot.sh
  . "$harness"
  trap qemu_boot_stop EXIT
  qemu_boot_start "$work/A.img"
  dir=$QEMU_BOOT_DIR pid=$QEMU_BOOT_PID
  [ -S "$dir/monitor.sock" ] || fail "no monitor socket in $dir"
  qemu_boot_wait "READY A:" || fail "no READY A: $QEMU_BOOT_SCREEN"
  qemu_boot_key a
  qemu_boot_key b
  qemu_boot_wait "READY A:ab" || fail "the keys did not arrive: $QEMU_BOOT_SCREEN"
  [ "$(qemu_boot_screen | wc -l)" = 25 ] || fail "the screen is not 25 lines"
  [ "$(qemu_boot_count "ab" "$QEMU_BOOT_SCREEN")" = 1 ] || fail "qemu_boot_count miscounts"
  qemu_boot_stop
  ! kill -0 "$pid" 2> /dev/null || fail "QEMU $pid still runs after the stop"
  [ ! -e "$dir" ] || fail "$dir is left behind"
)

# As a command, two at once: each sees its own disk.
bash "$harness" --disk "$work/A.img" --wait "READY A:" --key x --wait "READY A:x" > "$work/a.out" &
first=$!
bash "$harness" --disk "$work/B.img" --wait "READY B:" --key y --wait "READY B:y" > "$work/b.out" &
second=$!
wait "$first" || fail "machine A: $(cat "$work/a.out")"
wait "$second" || fail "machine B: $(cat "$work/b.out")"
grep -q "READY A:x" "$work/a.out" && ! grep -q "READY B" "$work/a.out" || fail "machine A's screen: $(cat "$work/a.out")"
grep -q "READY B:y" "$work/b.out" && ! grep -q "READY A" "$work/b.out" || fail "machine B's screen: $(cat "$work/b.out")"

# A text that never comes: exit 1 after the bound, with the screen.
status=0
start=$(date +%s)
bash "$harness" --timeout 2 --disk "$work/A.img" --wait "NEVER" > "$work/never.out" 2> "$work/never.err" || status=$?
[ "$status" = 1 ] || fail "a missed wait gave status $status"
[ $(($(date +%s) - start)) -lt 10 ] || fail "a 2-second wait took $(($(date +%s) - start)) s"
grep -q "READY A:" "$work/never.out" || fail "no screen after a missed wait"
grep -q '"NEVER" not seen' "$work/never.err" || fail "no word on the missed wait: $(cat "$work/never.err")"

# Bad calls.
for args in "--wait X" "--disk $work/missing.img --wait X" "--geometry 1,2,3 --disk $work/A.img" "--bogus"; do
  status=0
  # shellcheck disable=SC2086
  bash "$harness" $args > /dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "qemu_boot.sh $args gave status $status, not 2"
done
echo "qemu_boot harness: all checks passed"
