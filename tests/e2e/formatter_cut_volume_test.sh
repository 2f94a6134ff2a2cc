#!/usr/bin/env bash
# A Super Floppy format cut by a full host disk: the image lies on a 1 MB tmpfs that is full
# but for the pages of the old volume's boot sector. The formatter shows "Error at WRITE
# disk.", and the medium is then no volume at all: the next run marks no format, blkid finds
# no FAT, and the old volume's boot sector is gone too.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in blkid mkfs.fat mount umount; do
  command -v "$tool" > /dev/null || { echo "formatter_cut_volume_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
mkdir small
if ! mount -t tmpfs -o size=1m tmpfs small 2> /dev/null; then
  echo "formatter_cut_volume_test: no tmpfs can be mounted here; skipped"
  exit 0
fi
trap 'umount small 2> /dev/null || true; rm -rf "$work"' EXIT

# The old volume: mkfs.fat's, of which only the first page (its boot sector) goes onto the
# tmpfs; then the rest of the tmpfs is filled.
truncate -s 16M old.img
mkfs.fat old.img > /dev/null
truncate -s 16M small/mo.img
dd if=old.img of=small/mo.img bs=4096 count=1 conv=notrunc status=none
blkid -p small/mo.img | grep -q 'TYPE="vfat"' || fail "the old volume is not there to begin with"
dd if=/dev/zero of=small/fill bs=4096 status=none 2> /dev/null || true

run() {
  local status=0
  "$FORMATTER" --screen none --unit path=small/mo.img,block=512 --keys "$1" --dump-screen dump < /dev/null > out \
    2> err || status=$?
  [ "$status" = 3 ] || fail "keys '$1' gave status $status, not 3"
}
run "Enter"
grep -qF "* S Super Floppy" dump || fail "the old volume is not marked before the format"
run "Enter s Enter"
grep -qF "Error at WRITE disk." dump || fail "no write error on the full disk"
run "Enter"
grep -Eq '\* (S Super Floppy|N NSR|A AT HDD Type)' dump && fail "the cut volume is marked as a format"
if blkid -p small/mo.img > blkid.out 2>&1; then
  fail "blkid takes the cut volume for something: $(cat blkid.out)"
fi
echo "formatter_cut_volume_test: passed"
