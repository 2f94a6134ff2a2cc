#!/usr/bin/env bash
# Every FAT volume the real formatter makes in one run has its own serial, as blkid reads
# it: the ten partitions of one AT hard-disk type medium, and three Super Floppy media made
# one after the other (well within one second).
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in blkid partx; do
  command -v "$tool" > /dev/null || { echo "formatter_serials_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="serials"

# Ten partitions of 3 MB, each made with Enter, its figure, Enter for no label and Down to
# the next row; then Done, Register and the notice. The script runs out at the unit list.
keys="Enter a "
for _ in $(seq 10); do keys+='Enter "3" Enter Enter Down '; done
keys+="Enter Enter Enter"
truncate -s 64M ten.img
status=0
"$FORMATTER" --screen none --unit path=ten.img,block=512 --keys "$keys" --dump-screen dump < /dev/null > out 2> err ||
  status=$?
[ "$status" = 3 ] || fail "the ten partitions' run ended with $status"
partx -g -o START,TYPE ten.img | while read -r start type; do
  [ "$type" = 0x5 ] && continue
  blkid -p -O $((start * 512)) -s UUID -o value ten.img
done > serials
[ "$(wc -l < serials)" = 10 ] || fail "not ten volumes with a serial"
[ "$(sort -u serials | wc -l)" = 10 ] || fail "partitions of one medium share a serial"

# Three units, each formatted as Super Floppy in turn: unit, S, Execute, no label, done.
for name in a b c; do truncate -s 16M "$name.img"; done
status=0
"$FORMATTER" --screen none --unit path=a.img,block=512 --unit path=b.img,block=512 --unit path=c.img,block=512 \
  --keys "Enter s Enter Enter Enter Down Enter s Enter Enter Enter Down Down Enter s Enter Enter Enter" \
  --dump-screen dump < /dev/null > out 2> err || status=$?
[ "$status" = 3 ] || fail "the three media's run ended with $status"
for name in a b c; do blkid -p -s UUID -o value "$name.img"; done > serials
[ "$(grep -c . serials)" = 3 ] || fail "not three volumes with a serial"
[ "$(sort -u serials | wc -l)" = 3 ] || fail "media formatted in one run share a serial"
echo "formatter_serials_test: passed"
