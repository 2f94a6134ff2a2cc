#!/usr/bin/env bash
# A signal that ends the program in the middle of a format, from the batch and from the
# menu: the line names the drive and says whether the medium may be partly written (a write
# request was sent) or nothing was written yet; the served file is still named, and the exit
# status is the signal's. strace delivers the signal at a chosen read or write of the image.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
command -v strace > /dev/null || { echo "formatter_interrupted_test: strace is missing; skipped"; exit 0; }
# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"

unit="path=mo.img,block=512,blocks=32768"
batch_at=(--format at --partition 4 --partition 3 --yes --unit "$unit")
batch_sf=(--format super-floppy --yes --unit "$unit")
menu_sf=(--screen none --keys "Enter s Enter Enter Enter Esc" --unit "$unit")

# The number of image reads before the first write of a run: the signal at the last of
# them comes inside the format, before it has written anything.
reads_before_write() {
  rm -f mo.img
  strace -f -o trace -e trace=pread64,pwrite64 "$FORMATTER" "$@" > /dev/null 2>&1 || true
  awk '/pwrite64\(/ { exit } /pread64\(/ { n++ } END { print n }' trace
}

# name | syscall and its number (0: the last read before the first write) | signal | status
# | what the line says | the run
cases=(
  "batch-term-at-a-write|pwrite64:3|TERM|143|the medium may be partly written|batch_at"
  "batch-hup-before-a-write|pread64:0|HUP|129|nothing was written|batch_sf"
  "menu-int-at-a-write|pwrite64:2|INT|130|the medium may be partly written|menu_sf"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name at signal expected says run <<< "$entry"
  declare -n args=$run
  call=${at%%:*}
  when=${at##*:}
  [ "$when" = 0 ] && when=$(reads_before_write "${args[@]}")
  [ -n "$when" ] && [ "$when" -gt 0 ] || fail "$name: no read before the first write"
  rm -f mo.img
  # (In a command substitution, so that the shell does not report the signal itself.)
  status=$(strace -f -o /dev/null -e trace="$call" -e inject="$call:signal=$signal:when=$when" \
    "$FORMATTER" "${args[@]}" > out 2> err && echo 0 || echo $?)
  [ "$status" = "$expected" ] || fail "$name: exit status $status, not $expected"
  grep -qx "D: the format was interrupted; $says" err || fail "$name: no line that the format was interrupted and $says"
  grep -q "MO unit D: served from mo.img" err || fail "$name: the served file is not named"
  unset -n args
done
echo "formatter_interrupted_test: passed"
