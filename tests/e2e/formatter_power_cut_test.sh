#!/usr/bin/env bash
# Every format cut by a power loss at each of its block writes in turn. The unit models a
# drive with a volatile write cache (power-cut=N): writes wait for the formatter's flush, and
# at the Nth write that one lands, the ones waiting before it are lost, and the program is
# killed: the worst order for a layout. After every cut the medium is checked as a system
# would see it: every FAT volume that blkid recognises (the whole medium, or a partition that
# a table or the NSR volume leads to) passes fsck.fat -n; a partition table passes sfdisk -V
# and lists the partitions of the layout before or of the new one, nothing between (no
# table leads into unwritten sectors or into an EBR of before); the partitions a re-edit
# keeps are byte for byte as they were. The sweep ends at the first N the format outlives,
# whose medium must be the whole new layout. A cut that left a partition shown without its
# volume is then named by the report, another command refuses it, naming --new, and the
# same command again makes the missing volumes.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in blkid fsck.fat sfdisk losetup sha256sum; do
  command -v "$tool" > /dev/null || { echo "formatter_power_cut_test: $tool is missing; skipped"; exit 0; }
done
# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
# shellcheck source=../support/loop_devices.sh
source "$(dirname "$0")/../support/loop_devices.sh"
loop=""
trap '[ -n "$loop" ] && losetup -d "$loop" 2> /dev/null; rm -rf "$work"' EXIT

# One case a line: name, block length, blocks, the layout made before (none, or the format
# and its options), then the format cut and its options.
cases=(
  "sf-512-blank|512|32768|none|super-floppy --label CUT"
  "sf-2048-over-at|2048|8192|at --partition 4:OLD --partition 3|super-floppy --label CUT"
  "sf-512-over-nsr|512|32768|nsr --partition 4:OLD --partition 3|super-floppy"
  "at-512-blank|512|32768|none|at --partition 4:ONE --partition 3 --partition 2:THREE"
  "at-2048-blank|2048|8192|none|at --partition 4:ONE --partition 3 --partition 2:THREE"
  "at-512-over-sf|512|32768|super-floppy --label OLD|at --partition 4:ONE --partition 3"
  "at-2048-over-nsr|2048|8192|nsr --partition 4:OLD --partition 3|at --partition 4:ONE --partition 3"
  "at-512-re-edit|512|32768|at --partition 4:KEPT --partition 3|at --partition 2:NEW --partition 2"
  "at-2048-re-edit|2048|8192|at --partition 4:KEPT --partition 3|at --partition 2:NEW"
  "nsr-512-blank|512|32768|none|nsr --partition 4:ONE --partition 3"
  "nsr-2048-blank|2048|8192|none|nsr --partition 4:ONE --partition 3 --partition 2:THREE"
  "nsr-512-over-at|512|32768|at --partition 4:OLD --partition 3|nsr --partition 4:ONE --partition 3"
  "nsr-2048-over-sf|2048|8192|super-floppy --label OLD|nsr --partition 4:ONE"
  "nsr-2048-re-edit|2048|8192|nsr --partition 4:KEPT --partition 3|nsr --partition 2:NEW"
)

# format IMAGE BLOCK BLOCKS [UNIT-KEYS] -- FORMAT OPTIONS...: one batch run of the formatter.
format() {
  local image=$1 block=$2 blocks=$3 keys=$4
  shift 4
  local format=$1
  shift
  "$FORMATTER" --format "$format" "$@" --yes --clock 2027-01-02T03:04:05 \
    --unit "path=$image,block=$block,blocks=$blocks$keys" > out 2> err
}

# The FAT partitions a DOS table of IMAGE lists ("start size" in its blocks), after sfdisk -V
# has accepted it; empty when there is no table.
table_of() {
  local image=$1 block=$2 device=$1
  if [ "$block" != 512 ]; then
    loop=$(losetup -b "$block" -r -f --show "$image")
    device=$loop
  fi
  local verdict
  verdict=$(sfdisk -V "$device" 2>&1 || true)
  grep -q "No errors detected" <<< "$verdict" || { echo "sfdisk -V: $verdict" > table.fault; }
  sfdisk -d "$device" 2> /dev/null | sed -n 's/.*start= *\([0-9]*\), size= *\([0-9]*\), type=\([0-9a-f]*\).*/\1 \2 \3/p' |
    awk '$3 != "5" { print $1, $2 }'
  if [ -n "$loop" ]; then
    detach_loop "$loop" "$image"
    loop=""
  fi
}

# The NSR partitions ("start size") of IMAGE as the formatter's report reads them.
nsr_of() {
  "$FORMATTER" --report --json --unit "path=$1,block=$2" 2> /dev/null |
    python3 -c 'import json, sys
for unit in json.load(sys.stdin)["units"]:
    if unit["format"] == "nsr":
        for volume in unit["volumes"]:
            print(volume["start"], volume["blocks"])' || true
}

# fsck.fat on the FAT volume at block START of IMAGE, when blkid recognises one there.
check_volume() {
  local image=$1 block=$2 start=$3 count=$4 what=$5
  blkid -p -O $((start * block)) -s TYPE -o value "$image" 2> /dev/null | grep -qx vfat || return 0
  dd if="$image" of=volume bs="$block" skip="$start" count="$count" conv=sparse status=none
  fsck.fat -n volume > fsck 2>&1 || { cat fsck >&2; rm -f volume; return 1; }
  rm -f volume
  echo "$what" >> seen
}

# The layout IMAGE shows: "table" and its partitions, "nsr" and its partitions, "fat", or
# "none"; each of its recognised volumes checked. False with the reason in fault.
layout_of() {
  local image=$1 block=$2 blocks=$3
  local probe
  probe=$(blkid -p -o export "$image" 2> /dev/null || true)
  rm -f table.fault
  if grep -q '^PTTYPE=dos' <<< "$probe"; then
    local parts
    parts=$(table_of "$image" "$block")
    [ -f table.fault ] && { cat table.fault > fault; return 1; }
    echo "table"
    echo "$parts"
    while read -r start size; do
      [ -n "$start" ] || continue
      check_volume "$image" "$block" "$start" "$size" "partition at $start" || { echo "fsck.fat refused the partition at $start" > fault; return 1; }
    done <<< "$parts"
  elif grep -q '^TYPE=udf' <<< "$probe"; then
    local parts
    parts=$(nsr_of "$image" "$block")
    echo "nsr"
    echo "$parts"
    while read -r start size; do
      [ -n "$start" ] || continue
      check_volume "$image" "$block" "$start" "$size" "partition at $start" || { echo "fsck.fat refused the NSR partition at $start" > fault; return 1; }
    done <<< "$parts"
  elif grep -q '^TYPE=vfat' <<< "$probe"; then
    echo "fat"
    check_volume "$image" "$block" 0 "$blocks" "the whole medium" || { echo "fsck.fat refused the volume over the medium" > fault; return 1; }
  else
    echo "none"
  fi
}

# "start size" of each partition of LAYOUT, and the SHA-256 of its blocks in IMAGE.
sums_of() {
  local image=$1 block=$2 layout=$3
  tail -n +2 <<< "$layout" | while read -r start size; do
    [ -n "$start" ] || continue
    echo "$start $size $(dd if="$image" bs="$block" skip="$start" count="$size" status=none | sha256sum | cut -c1-64)"
  done
}

unfinished=""
# "start size sum" of each partition of LAYOUT that holds a FAT volume blkid recognises.
volume_sums() {
  local image=$1 block=$2 layout=$3
  sums_of "$image" "$block" "$layout" | while read -r start size sum; do
    blkid -p -O $((start * block)) -s TYPE -o value "$image" 2> /dev/null | grep -qx vfat && echo "$start $size $sum"
  done
  return 0
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name block blocks before cut <<< "$entry"
  # The medium before the format: blank, or the layout made by an uncut run.
  rm -f start.img
  truncate -s $((block * blocks)) start.img
  if [ "$before" != none ]; then
    # shellcheck disable=SC2086
    format start.img "$block" "$blocks" "" $before || fail "$name: the layout before could not be made"
  fi
  old=$(layout_of start.img "$block" "$blocks") || fail "$name: the layout before: $(cat fault)"
  kept=""
  [[ "$name" == *re-edit ]] && kept=$(sums_of start.img "$block" "$old")
  final=""
  n=1
  while :; do
    [ "$n" -le 200 ] || fail "$name: the format did not end within 200 writes"
    cp --sparse=always start.img mo.img
    # (In a command substitution, so that the shell does not report each kill.)
    # shellcheck disable=SC2086
    status=$(format mo.img "$block" "$blocks" ",power-cut=$n" $cut && echo 0 || echo $?)
    rm -f seen
    layout=$(layout_of mo.img "$block" "$blocks") || fail "$name: cut at write $n: $(cat fault)"
    if [ -n "$kept" ]; then
      while read -r start size sum; do
        now=$(dd if=mo.img bs="$block" skip="$start" count="$size" status=none | sha256sum | cut -c1-64)
        [ "$now" = "$sum" ] || fail "$name: cut at write $n: the kept partition at $start changed"
      done <<< "$kept"
    fi
    if [ "$status" = 0 ]; then
      final=$layout
      break
    fi
    [ "$status" = 137 ] || fail "$name: cut at write $n ended with status $status, not as killed"
    echo "$layout" > "cut.$n"
    # The last cut that left partitions shown but one of them without its volume: the one
    # with the most volumes made before it.
    parts=$(tail -n +2 <<< "$layout" | grep -c . || true)
    if [ "$(head -1 <<< "$layout")" != fat ] && [ "$parts" -gt 0 ] &&
      [ "$(sort -u seen 2> /dev/null | wc -l)" -lt "$parts" ] && [ "$layout" != "$old" ]; then
      cp --sparse=always mo.img unfinished.img
    fi
    n=$((n + 1))
  done
  # The format outlived its last write: the new layout whole, every volume of it recognised.
  [ "$final" != "$old" ] || fail "$name: the uncut format left the layout as it was"
  case "$cut" in
    super-floppy*) [ "$(head -1 <<< "$final")" = fat ] || fail "$name: no Super Floppy volume at the end" ;;
    at*) [ "$(head -1 <<< "$final")" = table ] || fail "$name: no table at the end" ;;
    nsr*) [ "$(head -1 <<< "$final")" = nsr ] || fail "$name: no NSR volume at the end" ;;
  esac
  volumes=$(tail -n +2 <<< "$final" | grep -c . || true)
  [ "$(head -1 <<< "$final")" = fat ] && volumes=1
  [ "$(sort -u seen 2> /dev/null | wc -l)" = "$volumes" ] || fail "$name: not every volume of the new layout is recognised"
  # Every cut showed the layout before, the new one, or nothing: never a mix of the two.
  for ((at = 1; at < n; at++)); do
    shown=$(cat "cut.$at")
    [ "$shown" = "$old" ] || [ "$shown" = "$final" ] || [ "$shown" = none ] ||
      fail "$name: the cut at write $at shows a layout that is neither the old one nor the new one:
$shown
(old: $old; new: $final)"
  done
  # A layout a cut left unfinished is named as such by the report. Another command refuses
  # it, naming --new, and leaves it as it was; the same command again makes the missing
  # volumes, and only those: the layout of an uncut run, the volumes made before the cut
  # byte for byte as they were; --new lays it out anew.
  if [ -f unfinished.img ]; then
    "$FORMATTER" --report --unit "path=unfinished.img,block=$block" > report 2> /dev/null || true
    grep -Eq "^  partition [0-9]+ has no volume: an interrupted format" report ||
      { cat report >&2; fail "$name: the report does not name the partition without its volume"; }
    before_sum=$(sha256sum < unfinished.img)
    status=$(format unfinished.img "$block" "$blocks" "" "${cut%% *}" --partition 9 && echo 0 || echo $?)
    [ "$status" = 1 ] || fail "$name: another command over the unfinished layout exited $status, not 1"
    grep -Eq "^D: partition [0-9]+ has no volume: an interrupted format; --new lays the medium out anew$" err ||
      fail "$name: the refusal of the unfinished layout does not name it and --new"
    [ "$(sha256sum < unfinished.img)" = "$before_sum" ] || fail "$name: the refused command changed the medium"
    made=$(layout_of unfinished.img "$block" "$blocks") || fail "$name: the unfinished layout: $(cat fault)"
    made_before=$(volume_sums unfinished.img "$block" "$made")
    cp --sparse=always unfinished.img again.img
    # shellcheck disable=SC2086
    format again.img "$block" "$blocks" "" $cut || fail "$name: the same command over the unfinished layout failed: $(cat err)"
    grep -Eq "^D: partition [0-9]+ has no volume: an interrupted format; its volume is made now$" err ||
      fail "$name: the same command does not say it makes the missing volume"
    rm -f seen
    [ "$(layout_of again.img "$block" "$blocks")" = "$final" ] ||
      fail "$name: the same command over the unfinished layout did not make the layout of an uncut run"
    [ "$(sort -u seen 2> /dev/null | wc -l)" = "$(tail -n +2 <<< "$final" | grep -c .)" ] ||
      fail "$name: not every volume is there after the same command"
    while read -r start size sum; do
      [ -n "$start" ] || continue
      now=$(dd if=again.img bs="$block" skip="$start" count="$size" status=none | sha256sum | cut -c1-64)
      [ "$now" = "$sum" ] || fail "$name: the volume at $start, made before the cut, changed"
    done <<< "$made_before"
    rm -f again.img
    # shellcheck disable=SC2086
    format unfinished.img "$block" "$blocks" "" $cut --new || fail "$name: --new over the unfinished layout failed"
    [ "$(layout_of unfinished.img "$block" "$blocks")" = "$final" ] || [[ "$name" == *re-edit ]] ||
      fail "$name: --new over the unfinished layout did not make the layout of an uncut run"
    unfinished=yes
  fi
  rm -f unfinished.img cut.*
  echo "formatter_power_cut_test: $name: a cut at each of its $((n - 1)) writes checked${unfinished:+, the unfinished layout named}"
  unfinished=""
done
echo "formatter_power_cut_test: passed"
