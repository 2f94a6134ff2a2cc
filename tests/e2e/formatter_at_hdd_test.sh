#!/usr/bin/env bash
# The real formatter without a terminal lays out an AT hard-disk type medium from the menu's
# "A" entry through a key script, shows the reboot notice at the end, finds the format again
# on the next run (the menu marks it) and appends a partition to it; sfdisk and fsck.fat read
# the result. Another tool's table is refused unchanged.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in sfdisk fsck.fat; do
  command -v "$tool" > /dev/null || { echo "formatter_at_hdd_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"

# run EXPECTED-STATUS KEYS: the formatter on one SCSI unit of 65536 blocks of 512 bytes.
run() {
  local expected=$1 status=0
  "$FORMATTER" --screen none --unit path=at.img,blocks=65536,block=512 --keys "$2" --dump-screen dump \
    < /dev/null > out 2> err || status=$?
  [ "$status" = "$expected" ] || fail "keys '$2' gave status $status, not $expected"
}

downs() { local keys=""; for _ in $(seq "$1"); do keys+="Down "; done; echo "$keys"; }

# Unit list, "a", two partitions of 8 and 4 MB (the second labelled), Done, Register; notice
# 1; Esc at the unit list. The script runs out at the reboot notice.
run 3 "Enter a Enter \"8\" Enter Enter Down Enter \"4\" Enter \"DATA\" Enter $(downs 9) Enter Enter Enter Esc"
grep -qF "Have to reboot the system to save the changes" dump || fail "no reboot notice at the end"
sfdisk --dump at.img > table || fail "sfdisk cannot read the table"
grep -Eq 'at.img1 : start= *32, size= *16352, type=1, bootable' table || fail "partition 1: $(cat table)"
grep -Eq 'at.img2 : start= *16384, size= *49152, type=5' table || fail "extended partition: $(cat table)"
grep -Eq 'at.img5 : start= *16416, size= *8160, type=1' table || fail "partition 5: $(cat table)"
dd if=at.img of=p5.img bs=512 skip=16416 count=8160 status=none
fsck.fat -n p5.img > fsck.out 2>&1 || fail "fsck.fat on partition 5: $(cat fsck.out)"
grep -q "DATA" <(minfo -i at.img@@$((16416 * 512)) :: 2>&1) || fail "partition 5 has not its label"

# The next run finds the format: the menu marks "A AT HDD Type".
run 3 "Enter"
grep -qF "* A AT HDD Type" dump || fail "the menu does not mark the AT hard-disk type"

# Appending a 2 MB partition in row 2; the kept partitions' volumes stay as they were. The
# primary partition's code area first gets a pattern of its own, so that copying the boot
# drive's code into it again (which the first format did) would show.
printf 'KEPT BOOT CODE %.0s' $(seq 28) | dd of=at.img bs=1 seek=$((32 * 512 + 0x3E)) count=448 conv=notrunc status=none
before=$(dd if=at.img bs=512 skip=32 count=16352 status=none | md5sum; dd if=at.img bs=512 skip=16416 count=8160 status=none | md5sum)
run 0 "Enter a Down Down Enter \"2\" Enter Enter $(downs 8) Enter Enter Enter Esc Enter"
after=$(dd if=at.img bs=512 skip=32 count=16352 status=none | md5sum; dd if=at.img bs=512 skip=16416 count=8160 status=none | md5sum)
[ "$before" = "$after" ] || fail "a kept partition changed"
dd if=at.img bs=1 skip=$((32 * 512 + 0x3E)) count=14 status=none | grep -qx "KEPT BOOT CODE" || fail "the kept primary's boot code was replaced"
sfdisk --dump at.img > table || fail "sfdisk cannot read the grown table"
grep -Eq 'at.img6 : start= *24608, size= *4064, type=1' table || fail "appended partition: $(cat table)"
sfdisk -V at.img 2>&1 | grep -q "No errors detected" || fail "sfdisk -V: $(sfdisk -V at.img 2>&1)"

# A table that sfdisk makes (its partition at block 2048) is found as this format, but the
# flow refuses it with message 17 and writes nothing; no reboot notice follows.
rm -f at.img
truncate -s $((65536 * 512)) at.img
echo 'start=2048, type=6, bootable' | sfdisk -q at.img
sum=$(md5sum < at.img)
run 3 "Enter a"
grep -qF "This disk is out of this specification." dump || fail "no message 17 for the sfdisk layout"
run 0 "Enter a Enter Esc"
[ "$(md5sum < at.img)" = "$sum" ] || fail "the sfdisk layout was changed"
echo "formatter_at_hdd_test: passed"
