#!/bin/bash
# The real formatter in a real terminal (tmux) with two MO units: a SCSI unit of 2048-byte
# blocks on D: and an IDE unit of 512-byte blocks owning E: and F:. The list shows both;
# the first goes through the format-type menu to a low-level format and comes back to the
# menu for the same unit.
set -euo pipefail

: "${FORMATTER:?}"
work=$(mktemp -d /tmp/formatter-units.XXXXXX)
server="formatter-units-$$"
# shellcheck source=../support/tmux.sh
source "$(dirname "$0")/../support/tmux.sh"

# Something to see the low-level format clear: a marked block on each image.
printf 'MARK' | dd of="$work/scsi.img" bs=2048 seek=10 conv=notrunc status=none
truncate -s $((4000 * 2048)) "$work/scsi.img"
printf 'MARK' | dd of="$work/ide.img" bs=512 seek=10 conv=notrunc status=none
truncate -s $((8000 * 512)) "$work/ide.img"

tmux_run units 80 25 \
  --unit "path=$work/scsi.img,kind=scsi,ha=0,id=4,letters=D,block=2048,name=KORVANE MO-640,format-seconds=1" \
  --unit "path=$work/ide.img,kind=ide,pos=1,letters=E-F,block=512,name=KORVANE ATAPI MO"

tmux_wait_for units "Select a Drive Unit"
tmux_capture units
grep -Eq -- "HA#0 - SCSI ID 4:  KORVANE MO-640 +D: " "$work/screen" || tmux_fail "no line for the SCSI unit"
grep -Eq -- "PS              :  KORVANE ATAPI MO +E:,F:" "$work/screen" || tmux_fail "no line for the IDE unit"
grep -q -- " Quit" "$work/screen" || tmux_fail "no Quit entry"

tmux_keys units Enter
tmux_wait_for units "Select the Format Type to Make"
tmux_keys units 1
tmux_wait_for units "About to low level format disk in drive D: "
tmux_keys units Enter
tmux_wait_for units "Low Level Formatting Now"
tmux_wait_for units "Start Time:   [0-2][0-9]:[0-5][0-9]:[0-5][0-9]"
tmux_wait_for units "Now   Time:   00:00:0[0-9]"
tmux_wait_for units "Low level format was successful!"
tmux_keys units Enter
# Back to the menu, without the unit list in between.
tmux_wait_for units "Select the Format Type to Make"
tmux_capture units
grep -q -- "Select a Drive Unit" "$work/screen" && tmux_fail "the unit list came back instead of the menu"

[ "$(dd if="$work/scsi.img" bs=2048 skip=10 count=1 status=none | tr -d '\0' | wc -c)" = 0 ] ||
  tmux_fail "the SCSI unit's medium was not formatted"
[ "$(dd if="$work/ide.img" bs=512 skip=10 count=1 status=none | head -c 4)" = MARK ] ||
  tmux_fail "the IDE unit's medium was touched"

# Esc leaves the menu for the list. The IDE unit's question names its first drive, E:;
# Abort leaves it, and Esc at the list ends the program.
tmux_keys units Escape
tmux_wait_for units "Select a Drive Unit"
tmux_keys units Down Enter
tmux_wait_for units "Select the Format Type to Make"
tmux_keys units 1
tmux_wait_for units "About to low level format disk in drive E: "
tmux_keys units Escape
tmux_wait_for units "Select a Drive Unit"
tmux_keys units Escape
[ "$(tmux_wait_exit units)" = 0 ] || tmux_fail "exit status $(cat "$work/units/exit")"

# Polling the unit while it formats does not spin: a run that waits two seconds for the
# format costs a small part of one core.
TIMEFORMAT='%R %U %S'
timing=$( { time "$FORMATTER" --screen none --keys "Enter 1 Enter Enter Esc Esc" \
              --unit "path=$work/cpu.img,blocks=4000,format-seconds=2" 2>/dev/null; } 2>&1 )
awk '{ exit !($1 >= 2 && $2 + $3 < 0.1 * $1) }' <<<"$timing" ||
  tmux_fail "real, user and system seconds of a two-second format: $timing"

# --- What opening a unit may reach: only the file or device named, and nothing changed
# that was not formatted.
cd "$work"
fail() { tmux_fail "$@"; }
md5() { md5sum < "$1" | cut -d' ' -f1; }
# Bytes no format writes: a low-level format would punch them out, any layout overwrite them.
pattern() { python3 -c "import sys; sys.stdout.buffer.write(bytes((i * 7 + i // 512) & 255 for i in range($1)))"; }

# A link swapped between a read-only image and a writable one while formats run: each run
# judges and formats the one file it opened, so the read-only image is never written.
pattern $((64 * 2048)) > ro.img
chmod 0444 ro.img
ro_sum=$(md5 ro.img)
truncate -s $((64 * 2048)) rw.img
ln -s ro.img link
python3 -c '
import os, sys
while True:
    for target in ("rw.img", "ro.img"):
        os.symlink(target, "link.new")
        os.replace("link.new", "link")
' &
swapper=$!
formatted=0 protected=0
for _ in $(seq 120); do
  status=0
  "$FORMATTER" --format low-level --yes --unit "path=$work/link,format-seconds=0" > swap.out 2> swap.err || status=$?
  case $status in
    0) formatted=$((formatted + 1)) ;;
    1) grep -q "write protected" swap.err && protected=$((protected + 1)) ;;
  esac
  [ "$(md5 ro.img)" = "$ro_sum" ] || { kill "$swapper"; fail "a run through the swapped link wrote the read-only image"; }
done
kill "$swapper"
wait "$swapper" 2>/dev/null || true
[ "$formatted" -gt 0 ] && [ "$protected" -gt 0 ] ||
  fail "the swapped link gave $formatted formats and $protected write-protected refusals"

# An image QEMU holds (an OFD lock, as QEMU takes on its images) is refused, and QEMU is
# refused an image the formatter serves.
pattern $((256 * 2048)) > held.img
held_sum=$(md5 held.img)
qemu-system-x86_64 -S -nodefaults -display none -accel tcg -drive file=held.img,format=raw 2> qemu.err &
qemu=$!
inode=$(stat -c %i held.img)
for _ in $(seq 200); do
  grep -q "OFDLCK.*:$inode " /proc/locks && break
  kill -0 "$qemu" 2>/dev/null || fail "QEMU did not start: $(cat qemu.err)"
  sleep 0.05
done
grep -q "OFDLCK.*:$inode " /proc/locks || fail "QEMU took no lock on held.img"
status=0
"$FORMATTER" --format super-floppy --yes held.img > held.out 2> held.err || status=$?
kill "$qemu"
wait "$qemu" 2>/dev/null || true
[ "$status" = 2 ] || fail "the image QEMU holds gave status $status"
grep -qx "formatter: held.img: the image is in use by another program (it is locked)" held.err ||
  fail "the image QEMU holds is not refused as locked: $(cat held.err)"
[ "$(md5 held.img)" = "$held_sum" ] || fail "the image QEMU holds was written"
tmux_run holder 80 25 "$work/held.img"
tmux_wait_for holder "Select a Drive Unit"
status=0
timeout 20 qemu-system-x86_64 -S -nodefaults -display none -accel tcg -drive file=held.img,format=raw \
  > qemu.out 2> qemu.err || status=$?
[ "$status" = 1 ] && grep -Eq 'Failed to (get "write" lock|lock byte)' qemu.err ||
  fail "QEMU took the image the formatter serves (status $status): $(cat qemu.err)"
tmux_keys holder Escape
[ "$(tmux_wait_exit holder)" = 0 ] || fail "the formatter holding held.img ended with $(cat holder/exit)"

# blocks= over a small file given by mistake: a refused start, a batch run that writes
# nothing, and Esc at the unit list each leave it exactly as it was.
pattern $((300 * 1024)) > small.img
small_sum=$(md5 small.img)
status=0
"$FORMATTER" --format super-floppy --yes --unit path=small.img,blocks=100000 --unit path=absent.img > small.out \
  2> small.err || status=$?
[ "$status" = 2 ] || fail "the start with a missing image gave status $status"
[ "$(md5 small.img)" = "$small_sum" ] || fail "a refused start changed small.img"
status=0
"$FORMATTER" --format super-floppy --unit path=small.img,blocks=100000 > small.out 2> small.err || status=$?
[ "$status" = 1 ] && grep -q "^D: .*nothing was written" small.err ||
  fail "the batch run over small.img gave status $status: $(cat small.err)"
[ "$(md5 small.img)" = "$small_sum" ] || fail "a batch run that wrote nothing changed small.img"
status=0
"$FORMATTER" --screen none --keys Esc --unit path=small.img,blocks=100000 > small.out 2> small.err || status=$?
[ "$status" = 0 ] || fail "Esc at the unit list gave status $status"
grep -qx "MO unit D: served from small.img (100000 blocks of 2048 bytes, left at 150 blocks, as nothing was written)" \
  small.err || fail "the end of the run does not say small.img was left as it was: $(cat small.err)"
[ "$(md5 small.img)" = "$small_sum" ] && [ "$(stat -c %s small.img)" = $((300 * 1024)) ] ||
  fail "Esc at the unit list changed small.img"

# An image cut by another program in the middle of a format: the writes after the cut fail,
# the format ends failed ("partly written", exit status 4), not successful, and the file is
# not grown back over the cut.
truncate -s $((4000 * 2048)) cut.img
tmux_run cutter 80 25 "$work/cut.img"
tmux_wait_for cutter "Select a Drive Unit"
tmux_keys cutter Enter
tmux_wait_for cutter "Select the Format Type to Make"
tmux_keys cutter S
tmux_wait_for cutter "About to format disk in drive D:"
tmux_keys cutter Enter
tmux_wait_for cutter "Input volume label"
truncate -s 4096 cut.img
tmux_keys cutter C U T Enter
tmux_wait_for cutter "Faled writing the Volume Label."
tmux_keys cutter Enter
tmux_wait_for cutter "Select a Drive Unit"
tmux_keys cutter Escape
[ "$(tmux_wait_exit cutter)" = 4 ] || fail "the format over the cut image ended with status $(cat cutter/exit)"
[ "$(stat -c %s cut.img)" = 4096 ] || fail "the cut image was grown back to $(stat -c %s cut.img) bytes"
grep -q "cut.img was cut to 4096 bytes by another program while it was served" cutter/stderr ||
  fail "the end of the run does not say the image was cut: $(cat cutter/stderr)"

# Kernel files are no images, whatever size they give (a sysfs attribute says 4096 bytes);
# a report only reads, so a regression here cannot write one.
for file in /proc/version /sys/kernel/address_bits; do
  [ -f "$file" ] || continue
  status=0
  "$FORMATTER" --report "$file" > kernel.out 2> kernel.err || status=$?
  [ "$status" = 2 ] && grep -q "^MO unit D: not served: $file: not an image: a file of " kernel.err ||
    fail "$file was not refused (status $status): $(cat kernel.err) $(cat kernel.out)"
done

# Two units at one address would be one row of the unit list: refused, nothing written.
truncate -s $((64 * 2048)) first.img second.img
status=0
"$FORMATTER" --format low-level --yes --unit path=first.img,id=3 --unit path=second.img,ha=0,id=3 > twice.out \
  2> twice.err || status=$?
[ "$status" = 2 ] || fail "a repeated address gave status $status"
grep -qx "formatter: second.img: ha=0,id=3 is given for two units (first.img has it too); give each unit its own address" \
  twice.err || fail "the repeated address is not named: $(cat twice.err)"

# A name holding a newline cannot forge a line: the start-up line, the served-files line,
# the report and the batch lines all show it escaped, one line each.
evil=$'evil\nMO unit E: served from forged.img (1 blocks of 512 bytes).img'
truncate -s $((2048 * 512)) "$evil"
mkfs.fat -S 512 "$evil" > /dev/null
"$FORMATTER" --report "$evil" > evil.out 2> evil.err
"$FORMATTER" --format super-floppy --yes --label EVIL "$evil" >> evil.out 2>> evil.err
"$FORMATTER" --screen none --keys Esc "$evil" >> evil.out 2>> evil.err
"$FORMATTER" --screen none --keys "@$evil.keys" "$evil" >> evil.out 2>> evil.err && fail "a missing key script was taken"
grep -q '^formatter: cannot read the key script evil\\nMO unit E: .*\.keys: ' evil.err ||
  fail "the key script's name is not shown escaped: $(cat evil.err)"
! grep -q "^MO unit E:" evil.out evil.err || fail "a name forged a line: $(cat evil.out evil.err)"
[ "$(grep -c '^MO unit D: evil\\nMO unit E: served from forged.img (1 blocks of 512 bytes).img served as 512-byte blocks' evil.err)" = 3 ] ||
  fail "the start-up lines do not show the name escaped: $(cat evil.err)"
[ "$(grep -c '^MO unit D: served from evil\\nMO unit E' evil.err)" = 3 ] ||
  fail "the served-files lines do not show the name escaped: $(cat evil.err)"
grep -qx 'D: evil\\nMO unit E: served from forged.img (1 blocks of 512 bytes).img' evil.out ||
  fail "the report does not show the name escaped: $(cat evil.out)"

# An image on a read-only mount is served write-protected: the report reads it, and the
# unit list takes it to the write-protection message.
mkdir romount
if mount -t tmpfs -o size=2m tmpfs romount 2> /dev/null; then
  pattern $((64 * 2048)) > romount/mo.img
  mount -o remount,ro romount
  status=0
  "$FORMATTER" --report romount/mo.img > ro.out 2> ro.err || status=$?
  [ "$status" = 0 ] && grep -q "^D: romount/mo.img" ro.out ||
    { umount romount; fail "the report of an image on a read-only mount gave status $status: $(cat ro.err)"; }
  status=0
  "$FORMATTER" --screen none --keys "Enter" --dump-screen ro.dump romount/mo.img > ro.out 2> ro.err || status=$?
  umount romount
  [ "$status" = 3 ] && grep -q "The disk is write protected." ro.dump ||
    fail "the unit list over an image on a read-only mount (status $status): $(cat ro.err) $(cat ro.dump)"
  grep -q "served from romount/mo.img (64 blocks of 2048 bytes, write-protected)" ro.err ||
    fail "the image on a read-only mount is not said to be write-protected: $(cat ro.err)"
else
  echo "skipped: no tmpfs mount here for the read-only image"
fi

# A loop device over a whole image while an offset loop over one of its partitions is
# mounted: a format of the whole one would write under the mounted volume. Refused, and the
# volume stays clean.
truncate -s $((8 * 1024 * 1024)) disk.img
printf 'label: dos\nstart=2048, size=8192, type=83\n' | sfdisk -q disk.img
whole=$(losetup -f --show disk.img 2> /dev/null || true)
if [ -n "$whole" ]; then
  part=$(losetup -f --show -o $((2048 * 512)) --sizelimit $((8192 * 512)) disk.img 2> /dev/null || true)
  mkdir mnt
  if [ -n "$part" ] && mkfs.ext2 -q "$part" && mount "$part" mnt 2> /dev/null; then
    echo "mounted beside" > mnt/kept.txt
    status=0
    "$FORMATTER" --format super-floppy --yes "$whole" > loop.out 2> loop.err || status=$?
    umount mnt
    fsck_status=0
    fsck.ext2 -n -f "$part" > fsck.out 2>&1 || fsck_status=$?
    losetup -d "$part" "$whole"
    [ "$status" = 2 ] || fail "the whole-image loop device gave status $status: $(cat loop.err)"
    grep -qx "formatter: $whole: the loop device is in use: its backing file also backs $part, which is mounted on $work/mnt" \
      loop.err || fail "the mounted neighbour is not named: $(cat loop.err)"
    [ "$fsck_status" = 0 ] || fail "the mounted volume was damaged: $(cat fsck.out)"
  else
    [ -n "$part" ] && losetup -d "$part"
    losetup -d "$whole"
    echo "skipped: no offset loop device or ext2 mount here"
  fi
else
  echo "skipped: losetup is not usable here"
fi
echo "ok"
