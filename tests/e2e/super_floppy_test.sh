#!/bin/bash
# The real formatter in a real terminal (tmux): a 640 MB medium of 2048-byte blocks formatted
# as Super Floppy from the menu with the label MYDISK; fsck.fat, mtools, blkid and 7zz accept the image,
# only the metadata was written, and the next start marks "*" beside "S Super Floppy".
set -euo pipefail
: "${FORMATTER:?}" "${SOURCE_DIR:?}"
work=$(mktemp -d /tmp/formatter-sf.XXXXXX)
server="formatter-sf-$$"
. "$SOURCE_DIR/tests/support/tmux.sh"

blocks=327680
truncate -s $((blocks * 2048)) "$work/mo.img"
run="cd '$work' && LANG=C.UTF-8 '$FORMATTER' --unit 'path=mo.img,block=2048,blocks=$blocks' 2>>'$work/stderr'"

tmux_start first "$run; echo \$? > '$work/exit1'"
tmux_wait_for first "Select a Drive Unit"
tmux_keys first Enter
tmux_wait_for first "Select the Format Type to Make"
tmux_screen first | grep -q "\* S Super Floppy" && tmux_fail "a new medium is marked"
tmux_keys first s
tmux_wait_for first "About to format disk in drive"
tmux_keys first Enter
tmux_wait_for first "Input volume label"
tmux_keys first -l MYDISK
tmux_keys first Enter
tmux_wait_for first "Super Floppy Format was successful!"
tmux_screen first | grep -Eq " [0-9]+ *MB free" || tmux_fail "no free megabytes"
tmux_keys first Enter
tmux_wait_for first "Select a Drive Unit"
tmux_keys first Escape
for _ in $(seq 100); do [ -s "$work/exit1" ] && break; sleep 0.05; done
[ "$(cat "$work/exit1" 2>/dev/null)" = 0 ] || tmux_fail "the first run did not end normally"

fsck.fat -n -v "$work/mo.img" > "$work/fsck" 2>&1 || { cat "$work/fsck" >&2; tmux_fail "fsck.fat refused the volume"; }
grep -q "16 bit entries" "$work/fsck" || tmux_fail "not FAT16"
minfo -i "$work/mo.img" :: > "$work/minfo" || tmux_fail "minfo refused the volume"
grep -q 'disk label="MYDISK     "' "$work/minfo" || tmux_fail "no label MYDISK: $(cat "$work/minfo")"
grep -q "sector size: 2048 bytes" "$work/minfo" || tmux_fail "wrong sector size"
grep -q "cluster size: 8 sectors" "$work/minfo" || tmux_fail "wrong cluster size"
# Whole tracks of 25 blocks.
grep -q "big size: $((blocks / 25 * 25)) sectors" "$work/minfo" || tmux_fail "wrong total sectors"
mdir -i "$work/mo.img" :: | grep -q "Volume in drive : is MYDISK" || tmux_fail "mdir sees no label"
blkid -p "$work/mo.img" > "$work/blkid" || tmux_fail "blkid recognises nothing"
for field in 'TYPE="vfat"' 'VERSION="FAT16"' 'BLOCK_SIZE="2048"' 'LABEL="MYDISK"'; do
  grep -qF "$field" "$work/blkid" || tmux_fail "blkid: no $field in $(cat "$work/blkid")"
done
7zz l "$work/mo.img" > "$work/7z" 2>&1 || { cat "$work/7z" >&2; tmux_fail "7zz refused the volume"; }
used=$(du -k "$work/mo.img" | cut -f1)
[ "$used" -le 256 ] || tmux_fail "the image occupies $used KB, more than the metadata"

tmux_start second "$run; echo \$? > '$work/exit2'"
tmux_wait_for second "Select a Drive Unit"
tmux_keys second Enter
tmux_wait_for second "Select the Format Type to Make"
tmux_wait_for second "\* S Super Floppy"
tmux_keys second Escape
tmux_wait_for second "Select a Drive Unit"
tmux_keys second Escape
echo "super floppy from the menu: fsck.fat and mtools accept it, $used KB written, marked at the next start"
