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
echo "ok"
