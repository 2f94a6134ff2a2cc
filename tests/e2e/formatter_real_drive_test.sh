#!/bin/bash
# The real formatter against real drives: a Linux guest in QEMU with the kernel's SCSI stack
# (virtio-scsi and USB mass storage), the drives QEMU's scsi-hd emulates, and the formatter
# in the guest serving /dev/sdX and /dev/sgN; beside them what must not be taken for a
# whole MO drive: a partition, a device-mapper volume, a virtio disk, a CD-ROM, a disk too
# large to address, one drive under two names, and a medium changed by force. What the drive says (INQUIRY, READ CAPACITY,
# TEST UNIT READY, MODE SENSE, PREVENT ALLOW, FORMAT UNIT) is what the formatter shows and
# does; the images are checked on the host afterwards.
set -euo pipefail
: "${FORMATTER:?}" "${SOURCE_DIR:?}" "${BUILD_DIR:?}"
. "$SOURCE_DIR/tests/support/headless.sh"
. "$SOURCE_DIR/tests/support/qemu_guest.sh"
trap 'guest_stop; rm -rf "$work"' EXIT
for tool in qemu-system-x86_64 socat busybox fsck.fat minfo; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
if ! guest_kernel; then
  echo "SKIP: no kernel for the guest"
  exit 0
fi

# The medium of 2048-byte blocks is 512 bytes longer than its 3000 blocks and carries a FAT
# boot sector of 512-byte sectors, so that its size and bytes alone would make it a medium of
# 512-byte blocks; a marker in block 2000 shows whether the low-level format cleared
# anything from the host.
truncate -s $((3000 * 2048 + 512)) mo.img
mkfs.fat -S 512 mo.img > /dev/null
printf 'MARKER-BLOCK-2000' | dd of=mo.img bs=2048 seek=2000 conv=notrunc status=none
truncate -s $((1000 * 2048)) wp.img
printf 'UNTOUCHED' | dd of=wp.img conv=notrunc status=none
wp_sum=$(md5sum < wp.img)
truncate -s $((1000 * 2048)) swap1.img
truncate -s $((2000 * 2048)) swap2.img
truncate -s $((4000 * 512)) fixed.img
# The USB medium starts with a partition table, which the guest's kernel reads at start; the
# Super Floppy replaces it, and the kernel is to know when the formatter lets the disk go.
truncate -s $((8000 * 512)) usb.img
printf 'label: dos\n,4000,c\n' | sfdisk -q usb.img

# A removable disk of 512-byte blocks with two partitions and a free stretch after them for a
# device-mapper volume: each is to be served over its own extent, never as the whole drive.
# Markers in the second partition and the free stretch show what was written where.
truncate -s $((65536 * 512)) part.img
printf 'label: dos\n2048,16384,c\n18432,16384,83\n' | sfdisk -q part.img
printf 'PART2-MARK' | dd of=part.img bs=512 seek=18432 conv=notrunc status=none
printf 'BEYOND-DM' | dd of=part.img bs=512 seek=51200 conv=notrunc status=none
part_table=$(dd if=part.img bs=512 count=1 status=none | md5sum)
# A disk with a partition table formatted through its sg node; a virtio disk (no SCSI, not
# removable); a CD-ROM; a 3 TiB disk (sparse) beyond what 32-bit block counts reach.
truncate -s $((8000 * 512)) sgtab.img
printf 'label: dos\n,4000,c\n' | sfdisk -q sgtab.img
truncate -s $((4000 * 512)) vd.img
vd_sum=$(md5sum < vd.img)
truncate -s $((300 * 2048)) cd.img
truncate -s 3T big.img
dmsetup=$(command -v dmsetup || true)

echo "F='$FORMATTER'; DMSETUP='$dmsetup'" > guest.sh
cat >> guest.sh << 'EOF'
mo=$(guest_disk MO-640); wp=$(guest_disk MO-WP); empty=$(guest_disk MO-EMPTY)
swap=$(guest_disk MO-SWAP); fixed=$(guest_disk FIXED-DISK); usb=$(guest_disk MO-USB)
sg=$(ls /sys/block/$mo/device/scsi_generic)
part=$(guest_disk MO-PART); big=$(guest_disk MO-3T); sgtab=$(guest_disk MO-SGTAB)
sgtab_sg=$(ls /sys/block/$sgtab/device/scsi_generic)
echo "disks mo=$mo wp=$wp empty=$empty swap=$swap fixed=$fixed usb=$usb sg=$sg part=$part big=$big sgtab=$sgtab"
# run NAME ARGS...: one formatter run, its status, stderr and last screen between markers.
run() {
  name=$1; shift
  rm -f /tmp/dump
  $F --screen none --dump-screen /tmp/dump "$@" > /tmp/out 2>&1
  status=$?
  echo "=== $name status $status"
  cat /tmp/out /tmp/dump 2> /dev/null
  echo "=== end"
}
# Keys that run out leave the screen of that moment in the dump (exit status 3).
run list --unit path=/dev/$mo --unit path=/dev/$wp --unit path=/dev/$empty --unit path=/dev/$usb --keys "Down Up"
run wp --unit path=/dev/$mo --unit path=/dev/$wp --keys "Down Enter"
run empty --unit path=/dev/$empty --keys "Enter"
run lowlevel --unit path=/dev/$mo --keys "Enter 1 Enter"
run floppy --unit path=/dev/$mo --keys 'Enter s Enter "MODISK" Enter'
echo "partitions before: $(grep -c "${usb}[0-9]" /proc/partitions)"
run usbfloppy --unit path=/dev/$usb --keys 'Enter s Enter "USBDISK" Enter'
echo "partitions after: $(grep -c "${usb}[0-9]" /proc/partitions)"
run fixed --unit path=/dev/$fixed --keys Esc
run fixedserved --unit path=/dev/$fixed,fixed=1 --keys "Down Up"
run sg --unit path=/dev/$sg --keys "Down Up"
# A partition and a device-mapper volume are block devices over their own extents: the
# Super Floppy and the low-level format (a clear from the host) stay inside them.
run part --unit path=/dev/${part}1 --keys 'Enter s Enter "PARTVOL" Enter'
# With that partition mounted, the disk and its sg node are refused naming the mount.
part_sg=$(ls /sys/block/$part/device/scsi_generic)
if mount -t vfat -o iocharset=iso8859-1 /dev/${part}1 /mnt; then
  run mounted --unit path=/dev/$part --keys Esc
  run mountedsg --unit path=/dev/$part_sg --keys Esc
  umount /mnt
fi
run partlow --unit path=/dev/${part}2 --keys "Enter 1 Enter"
if [ -n "$DMSETUP" ]; then
  DM_DISABLE_UDEV=1 $DMSETUP create movol --table "0 16384 linear /dev/$part 34816" || echo "dmsetup failed"
  run dm --unit path=/dev/mapper/movol --keys 'Enter s Enter "DMVOL" Enter'
  run dmheld --unit path=/dev/$part --keys Esc
  DM_DISABLE_UDEV=1 $DMSETUP remove movol
fi
run virtio --unit path=/dev/vda --keys Esc
run virtiofixed --unit path=/dev/vda,fixed=1 --keys "Down Up"
run cdrom --unit path=/dev/sr0 --keys Esc
run big --unit path=/dev/$big --keys Esc
run bigpart --unit path=/dev/$big,blocks=100000 --keys "Down Up"
run pair --unit path=/dev/$mo --unit path=/dev/$sg --keys Esc
run pairsg --unit path=/dev/$sg --unit path=/dev/$mo --keys Esc
echo "sg partitions before: $(grep -c "${sgtab}[0-9]" /proc/partitions)"
run sgfloppy --unit path=/dev/$sgtab_sg --keys 'Enter s Enter "SGDISK" Enter'
echo "sg partitions after: $(grep -c "${sgtab}[0-9]" /proc/partitions)"
# A swap area on a drive reached through its sg node: the probe reads the disk node beside
# it, so the batch refuses it by name, and with --yes the new volume is all that is left.
fsg=$(ls /sys/block/$fixed/device/scsi_generic)
mkswap /dev/$fixed > /dev/null
sync
brun() {
  name=$1; shift
  $F "$@" > /tmp/out 2>&1
  status=$?
  echo "=== $name status $status"
  cat /tmp/out
  echo "=== end"
}
brun swapheld --format super-floppy --unit path=/dev/$fsg,fixed=1
brun swapformat --format super-floppy --yes --unit path=/dev/$fsg,fixed=1
run before-swap --unit path=/dev/$swap --keys Esc
echo "SWAP-NOW"
read -r go < /dev/ttyS1
run after-swap --unit path=/dev/$swap --keys Esc
# The lock: the formatter on a terminal (ttyS1, keys from the host) holds the medium while
# its menu is up; Ctrl-C ends it. Another program holds the disk open all along, so the
# kernel's own door lock of the first open and unlock of the last close decide nothing.
exec 3< /dev/$mo
stty -F /dev/ttyS1 rows 25 cols 80 raw -echo
echo "LOCK-TEST"
TERM=linux LINES=25 COLUMNS=80 ESCDELAY=25 setsid -c $F --unit path=/dev/$mo < /dev/ttyS1 > /dev/ttyS1 2> /tmp/lock.err
echo "=== lock status $?"
cat /tmp/lock.err
echo "=== end"
# The host checks the drive before the guest goes.
read -r go < /dev/ttyS1
exec 3<&-
# A medium changed by force while its unit is chosen: the host ejects it and puts another in
# between the choice and the format. The disk is held open here as in the lock test, so that
# only the formatter's lock and unlock move the door.
exec 4< /dev/$swap
echo "CHANGE-TEST"
TERM=linux LINES=25 COLUMNS=80 ESCDELAY=25 setsid -c $F --unit path=/dev/$swap < /dev/ttyS1 > /dev/ttyS1 2> /tmp/change.err
echo "=== change status $?"
exec 4<&-
cat /tmp/change.err
echo "=== end"
EOF

# section NAME: what the guest printed between "=== NAME status N" and "=== end".
section() { tr -d "\r" < run/console | sed -n "/^=== $1 status/,/^=== end/p"; }
status_of() { section "$1" | sed -n '1s/.* status \([0-9]*\).*/\1/p'; }
fail_files="run/console run/qemu.log"

guest_initramfs initrd.gz guest.sh \
  "sd_mod sg virtio_scsi virtio_pci xhci_pci usb_storage virtio_blk sr_mod dm_mod vfat nls_cp437 nls_iso8859-1" \
  "$FORMATTER" $dmsetup
# QEMU traces every command the drives are sent (qemu.log), to see what reached them.
GUEST_DISKS=9 guest_start "$work/run" initrd.gz -trace scsi_req_parsed \
  -device virtio-scsi-pci,id=hba \
  -drive if=none,id=d0,file=mo.img,format=raw \
  -device scsi-hd,id=mo0,bus=hba.0,drive=d0,removable=on,logical_block_size=2048,physical_block_size=2048,vendor=KORVANE,product=MO-640,scsi-id=3 \
  -drive if=none,id=d1,file=wp.img,format=raw,readonly=on \
  -device scsi-hd,bus=hba.0,drive=d1,removable=on,logical_block_size=2048,physical_block_size=2048,vendor=KORVANE,product=MO-WP,scsi-id=4 \
  -drive if=none,id=d2 \
  -device scsi-hd,bus=hba.0,drive=d2,removable=on,logical_block_size=2048,physical_block_size=2048,vendor=KORVANE,product=MO-EMPTY,scsi-id=5 \
  -drive if=none,id=d3,file=swap1.img,format=raw \
  -device scsi-hd,id=swap0,bus=hba.0,drive=d3,removable=on,logical_block_size=2048,physical_block_size=2048,vendor=KORVANE,product=MO-SWAP,scsi-id=6 \
  -drive if=none,id=d4,file=fixed.img,format=raw \
  -device scsi-hd,bus=hba.0,drive=d4,removable=off,vendor=ACME,product=FIXED-DISK,scsi-id=1 \
  -device qemu-xhci,id=xhci -device usb-bot,id=ubot,bus=xhci.0 \
  -drive if=none,id=d5,file=usb.img,format=raw \
  -device scsi-hd,bus=ubot.0,drive=d5,removable=on,logical_block_size=512,vendor=KORVANE,product=MO-USB \
  -drive if=none,id=d6,file=part.img,format=raw \
  -device scsi-hd,bus=hba.0,drive=d6,removable=on,vendor=KORVANE,product=MO-PART,scsi-id=2 \
  -drive if=none,id=d7,file=big.img,format=raw \
  -device scsi-hd,bus=hba.0,drive=d7,removable=on,vendor=KORVANE,product=MO-3T,scsi-id=7 \
  -drive if=none,id=d8,file=sgtab.img,format=raw \
  -device scsi-hd,bus=hba.0,drive=d8,removable=on,vendor=KORVANE,product=MO-SGTAB,scsi-id=8 \
  -drive if=none,id=d9,file=cd.img,format=raw -device scsi-cd,bus=hba.0,drive=d9,scsi-id=9 \
  -drive if=none,id=d10,file=vd.img,format=raw -device virtio-blk-pci,drive=d10 ||
  fail "the guest did not start"

# locked_state DRIVE: "true" or "false", as QEMU tracks the tray lock the guest sent.
locked_state() {
  guest_qmp '{"execute":"query-block"}' | sed -n 's/.*"device": "'"$1"'", "locked": \([a-z]*\).*/\1/p'
}
wait_locked() {
  for _ in $(seq 300); do
    [ "$(locked_state "$1")" = "$2" ] && return 0
    sleep 0.2
  done
  return 1
}

# A medium swapped from the host between two runs: eject, then a medium of twice the size.
guest_wait "SWAP-NOW" 240 || fail "the guest did not reach the medium swap"
reply=$(guest_qmp '{"execute":"eject","arguments":{"id":"swap0","force":true}}' \
  '{"execute":"blockdev-change-medium","arguments":{"id":"swap0","filename":"'"$work"'/swap2.img","format":"raw"}}')
grep -q '"error"' <<< "$reply" && fail "the medium swap failed: $reply"
guest_send "go\n"

guest_wait "LOCK-TEST" 180 || fail "the guest did not reach the lock test"
wait_locked d0 false || fail "the medium is locked before a unit was chosen ($(locked_state d0))"
guest_send "\r"
wait_locked d0 true || fail "choosing the unit did not lock its medium"
reply=$(guest_qmp '{"execute":"eject","arguments":{"id":"mo0"}}')
grep -q "is locked" <<< "$reply" || fail "an eject while the formatter holds the medium was not refused: $reply"
# Back to the list: the medium is let go; chosen again, locked again; Ctrl-C lets it go.
guest_send "\033"
wait_locked d0 false || fail "the unit list did not unlock the medium"
guest_send "\r"
wait_locked d0 true || fail "choosing the unit again did not lock it"
guest_send "\003"
wait_locked d0 false || fail "Ctrl-C did not unlock the medium"
# The medium is let go by the signal handler before the program has ended: "go" waits
# for the guest's shell, or the program still reading its terminal would take it as keys.
guest_wait "=== lock status" 120 || fail "the formatter did not end after Ctrl-C"
reply=$(guest_qmp '{"execute":"eject","arguments":{"id":"mo0"}}')
grep -q '"error"' <<< "$reply" && fail "the eject after the formatter ended failed: $reply"
guest_send "go\n"

# The medium change: the unit is chosen (its medium locked), the host forces the medium out
# and puts another in, then the Super Floppy is asked for; Esc until the program ends.
guest_wait "CHANGE-TEST" 120 || fail "the guest did not reach the medium change test"
# Started: the formatter allows removal at the unit list; then the unit is chosen.
wait_locked d3 false || fail "the medium to change is locked at the unit list"
guest_send "\r"
wait_locked d3 true || fail "choosing the unit to change did not lock its medium"
reply=$(guest_qmp '{"execute":"eject","arguments":{"id":"swap0","force":true}}' \
  '{"execute":"blockdev-change-medium","arguments":{"id":"swap0","filename":"'"$work"'/swap1.img","format":"raw"}}')
grep -q '"error"' <<< "$reply" && fail "the forced medium change failed: $reply"
guest_send "s"
sleep 1
guest_send "\r"
for _ in $(seq 8); do
  guest_wait "=== change status" 5 && break
  guest_send "\033"
done
guest_wait "=== change status" 30 || fail "the formatter did not end after the medium change"
status=$(guest_end 240) || fail "the guest did not end"
[ "$status" = 0 ] || fail "the guest script ended with $status"

# The list: vendor and product from INQUIRY, the SCSI ID from the drive's address, the
# drive without a medium listed too.
list=$(section list)
[ "$(status_of list)" = 3 ] || fail "the list run ended with $(status_of list): $list"
ha=$(sed -n 's/.*KORVANE MO-640 .* at SCSI \([0-9]*\):0:3:0.*/\1/p' <<< "$list")
[ -n "$ha" ] || fail "no drive address in the served line: $list"
for line in "HA#$ha - SCSI ID 3:  KORVANE MO-640 +D:" "HA#$ha - SCSI ID 4:  KORVANE MO-WP +E:" \
            "HA#$ha - SCSI ID 5:  KORVANE MO-EMPTY +F:" "SCSI ID 0:  KORVANE MO-USB +G:"; do
  grep -Eq -- "$line" <<< "$list" || fail "no list line \"$line\": $list"
done
grep -q "MO unit F: served from /dev/sd[a-z]* (no medium, KORVANE MO-EMPTY" <<< "$list" ||
  fail "the empty drive is not named as such: $list"
# 2048 from READ CAPACITY, though the medium's own boot sector says 512.
grep -q "MO unit D: served from /dev/sd[a-z]* (3000 blocks of 2048 bytes, KORVANE MO-640" <<< "$list" ||
  fail "the medium's size is not the drive's: $list"

grep -q "The disk is write protected." <<< "$(section wp)" || fail "no write-protected message: $(section wp)"
[ "$(md5sum < wp.img)" = "$wp_sum" ] || fail "the write-protected medium was written"
grep -q "Drive Not Ready." <<< "$(section empty)" || fail "the drive without a medium is not reported not ready: $(section empty)"

# The low-level format is the drive's: QEMU's FORMAT UNIT erases nothing, so the marker that
# a host-side clear would have removed is still there.
grep -q "Low level format was successful!" <<< "$(section lowlevel)" || fail "the low-level format did not succeed: $(section lowlevel)"
[ "$(dd if=mo.img bs=2048 skip=2000 count=1 status=none | head -c 17)" = MARKER-BLOCK-2000 ] ||
  fail "the low-level format cleared the medium from the host"
# The drive at SCSI ID 3 was sent FORMAT UNIT (opcode 4) with its 4-byte parameter header.
[ "$(grep -Ec "target 3 lun 0 tag -?[0-9]+ command 4 dir 2 length 4$" run/qemu.log)" = 1 ] ||
  fail "the drive was not sent one FORMAT UNIT with its parameter header"

# Super Floppies made in the guest, checked here.
grep -q "Super Floppy Format was successful!" <<< "$(section floppy)" || fail "the Super Floppy did not succeed: $(section floppy)"
fsck.fat -n mo.img > fsck.out 2>&1 || { cat fsck.out >&2; fail "fsck.fat refused the Super Floppy made in the guest"; }
minfo -i mo.img :: > minfo.out || fail "minfo refused the Super Floppy"
grep -q "sector size: 2048 bytes" minfo.out || fail "not a volume of 2048-byte sectors: $(cat minfo.out)"
grep -q 'disk label="MODISK     "' minfo.out || fail "no label MODISK: $(cat minfo.out)"
grep -q "Super Floppy Format was successful!" <<< "$(section usbfloppy)" || fail "the USB Super Floppy did not succeed: $(section usbfloppy)"
fsck.fat -n usb.img > fsck.out 2>&1 || { cat fsck.out >&2; fail "fsck.fat refused the USB Super Floppy"; }
minfo -i usb.img :: > minfo.out || fail "minfo refused the USB Super Floppy"
grep -q "sector size: 512 bytes" minfo.out || fail "the USB medium is not of 512-byte sectors: $(cat minfo.out)"
grep -q "^partitions before: 1" run/console || fail "the guest's kernel did not see the USB medium's partition"
grep -q "^partitions after: 0" run/console || fail "the kernel still sees the partition the Super Floppy replaced"

# A fixed disk is refused in one line, and served with fixed=1.
[ "$(status_of fixed)" = 2 ] || fail "the fixed disk was not refused: $(section fixed)"
grep -qx "formatter: /dev/sd[a-z]* is a fixed disk; give fixed=1 to serve it anyway" <<< "$(section fixed)" ||
  fail "no refusal line for the fixed disk: $(section fixed)"
grep -q "ACME    FIXED-DISK" <<< "$(section fixedserved)" || fail "fixed=1 did not serve the fixed disk: $(section fixedserved)"

# The swap area the guest made on the fixed disk, refused by name through the sg node, then
# replaced: wipefs on the host finds only the new volume.
[ "$(status_of swapheld)" = 1 ] && grep -q "^D: the medium holds a swap area; nothing was written" <<< "$(section swapheld)" ||
  fail "the swap area on the drive was not refused by name: $(section swapheld)"
[ "$(status_of swapformat)" = 0 ] || fail "the Super Floppy over the swap area failed: $(section swapformat)"
[ "$(wipefs --no-act --noheadings --output TYPE fixed.img | sort -u)" = vfat ] ||
  fail "the drive still holds more than the new volume: $(wipefs --no-act fixed.img)"

# The sg node is the same drive.
grep -Eq "SCSI ID 3:  KORVANE MO-640 +D:" <<< "$(section sg)" || fail "the sg node is not listed as the drive: $(section sg)"

grep -q "(1000 blocks of 2048 bytes" <<< "$(section before-swap)" || fail "the first medium's size: $(section before-swap)"
grep -q "(2000 blocks of 2048 bytes" <<< "$(section after-swap)" || fail "the swapped medium's size: $(section after-swap)"
# A partition: its own extent holds the Super Floppy; the disk's table and the other
# partition stay; the drive is never sent FORMAT UNIT (target 2) nor listed as a drive.
grep -q "Super Floppy Format was successful!" <<< "$(section part)" || fail "the Super Floppy on a partition failed: $(section part)"
grep -q "MO unit D: served from /dev/sd[a-z]*1 (16384 blocks of 512 bytes)" <<< "$(section part)" ||
  fail "the partition is not served as a block device of its own size: $(section part)"
[ "$(dd if=part.img bs=512 count=1 status=none | md5sum)" = "$part_table" ] || fail "the disk's partition table was written"
dd if=part.img of=p1.img bs=512 skip=2048 count=16384 status=none
fsck.fat -n p1.img > fsck.out 2>&1 || { cat fsck.out >&2; fail "fsck.fat refused the Super Floppy on the partition"; }
grep -q 'disk label="PARTVOL    "' <<< "$(minfo -i p1.img ::)" || fail "no label PARTVOL on the partition"
grep -q "formatter: /dev/sd[a-z]*: the device is in use (mounted on /mnt)" <<< "$(section mounted)" ||
  fail "the disk of a mounted partition is not refused naming the mount: $(section mounted)"
grep -q "formatter: /dev/sg[0-9]*: the drive's disk /dev/sd[a-z]* is in use (mounted on /mnt)" <<< "$(section mountedsg)" ||
  fail "the sg node of a disk with a mounted partition is not refused naming the mount: $(section mountedsg)"
grep -q "Low level format was successful!" <<< "$(section partlow)" || fail "the low-level format of a partition failed: $(section partlow)"
[ -z "$(dd if=part.img bs=512 skip=18432 count=16384 status=none | tr -d '\0' | head -c 1)" ] ||
  fail "the second partition was not cleared by its low-level format"
[ "$(grep -Ec "target 2 lun 0 tag -?[0-9]+ command 4 " run/qemu.log)" = 0 ] || fail "the partitions' drive was sent FORMAT UNIT"
[ "$(dd if=part.img bs=512 skip=51200 count=1 status=none | head -c 9)" = BEYOND-DM ] ||
  fail "a write went past the partitions and the volume"
if [ -n "$dmsetup" ]; then
  grep -q "Super Floppy Format was successful!" <<< "$(section dm)" || fail "the Super Floppy on a dm volume failed: $(section dm)"
  dd if=part.img of=dm.img bs=512 skip=34816 count=16384 status=none
  fsck.fat -n dm.img > fsck.out 2>&1 || { cat fsck.out >&2; fail "fsck.fat refused the Super Floppy on the dm volume"; }
  grep -q 'disk label="DMVOL      "' <<< "$(minfo -i dm.img ::)" || fail "no label DMVOL on the dm volume"
  fsck.fat -n p1.img > /dev/null 2>&1 || fail "the dm volume's format reached the first partition"
  grep -q "/dev/sd[a-z]*: the device is in use (held by dm-0 (movol))" <<< "$(section dmheld)" ||
    fail "the disk under a dm volume is not refused naming the volume: $(section dmheld)"
else
  echo "note: dmsetup is not installed; the dm volume was not tried" >&2
fi

# Not SCSI and not removable: refused as a fixed disk is, served with fixed=1.
[ "$(status_of virtio)" = 2 ] || fail "the virtio disk was not refused: $(section virtio)"
grep -qx "formatter: /dev/vda is a fixed disk; give fixed=1 to serve it anyway" <<< "$(section virtio)" ||
  fail "no fixed-disk line for the virtio disk: $(section virtio)"
grep -q "MO unit D: served from /dev/vda (4000 blocks of 512 bytes)" <<< "$(section virtiofixed)" ||
  fail "fixed=1 did not serve the virtio disk: $(section virtiofixed)"
[ "$(md5sum < vd.img)" = "$vd_sum" ] || fail "the virtio disk was written"
[ "$(status_of cdrom)" = 2 ] || fail "the CD-ROM was not refused: $(section cdrom)"
grep -q "/dev/sr0 is a CD-ROM drive (SCSI device type 5)" <<< "$(section cdrom)" || fail "the CD-ROM is not named: $(section cdrom)"

# 3 TiB: refused with its true size, served to blocks= when given.
[ "$(status_of big)" = 2 ] || fail "the 3 TiB disk was not refused: $(section big)"
grep -q "the medium has 6442450944 blocks of 512 bytes (3072 GiB)" <<< "$(section big)" ||
  fail "the 3 TiB disk's true size is not named: $(section big)"
grep -q "(100000 blocks of 512 bytes, KORVANE MO-3T" <<< "$(section bigpart)" || fail "blocks= did not serve a part of the 3 TiB disk: $(section bigpart)"

# One drive under its sd and sg nodes, either way round.
grep -q "formatter: /dev/sg[0-9]* is the same drive as /dev/sd[a-z]* (its sd and sg nodes), given for two units" <<< "$(section pair)" ||
  fail "the sg node of a drive given is not refused as the same drive: $(section pair)"
grep -q "formatter: /dev/sd[a-z]* is the same drive as /dev/sg[0-9]* (its sd and sg nodes), given for two units" <<< "$(section pairsg)" ||
  fail "the sd node of a drive given is not refused as the same drive: $(section pairsg)"

# Through the sg node the kernel is still told of the new medium.
grep -q "Super Floppy Format was successful!" <<< "$(section sgfloppy)" || fail "the Super Floppy through an sg node failed: $(section sgfloppy)"
grep -q "^sg partitions before: 1" run/console || fail "the guest's kernel did not see the sg disk's partition"
grep -q "^sg partitions after: 0" run/console || fail "the kernel still sees the partition replaced through the sg node"

# A drive that answers CHECK CONDITION with sense (the kernel sets DRIVER_SENSE) is no
# failing adapter.
grep -q "the adapter failed the command" run/console && fail "a CHECK CONDITION was taken for an adapter failure: $(grep "adapter failed" run/console)"
# The shell held the disk open during the lock test: that is said.
grep -q "MO unit D: /dev/sd[a-z]* is also open in process [0-9]* ([a-z]*)" <<< "$(section lock)" ||
  fail "the other program holding the disk is not named: $(section lock)"

# The forced change: named, not called partly written, and nothing on either medium.
change=$(section change)
grep -q "The medium was changed while the unit was in use" <<< "$change" || fail "the medium change is not named: $change"
grep -q "partly written" <<< "$change" && fail "a medium changed before any write is called partly written: $change"
[ "$(status_of change)" != 4 ] || fail "the medium change ended as a failed write: $change"
[ -z "$(tr -d '\0' < swap1.img | head -c 1)" ] || fail "the medium put in during the run was written"
[ -z "$(tr -d '\0' < swap2.img | head -c 1)" ] || fail "the medium taken out during the run was written"
echo "ok: list, block length, write protection, no medium, FORMAT UNIT, Super Floppy on virtio-scsi and USB, fixed disk, sg node, medium swap, lock, partition, dm volume, virtio disk, CD-ROM, 3 TiB disk, sd+sg pair, sg re-read, medium change"
