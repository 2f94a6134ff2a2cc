#!/usr/bin/env bash
# The batch format (formatter --format ...): for every format and block length its image is
# byte for byte the one the menu makes from the same answers typed as a key script (the clock
# fixed in both, so the serials agree), and the real checkers accept it; a medium that holds
# anything is left exactly as it was without --yes; a write that fails exits 4 with the
# message's text; bad arguments exit 2; an AT layout is appended to unless --new lays it out
# anew; and the full-screen program's closing lines say what each unit's last format made.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in fsck.fat minfo sfdisk udfinfo blkid; do
  command -v "$tool" > /dev/null || { echo "formatter_batch_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="out"
clock=2024-05-06T07:08:09

# menu IMAGE BLOCK KEYS: the full-screen program on IMAGE, answered by the key script KEYS.
menu() {
  local status=0
  "$FORMATTER" --screen none --clock "$clock" --unit "path=$1,block=$2,format-seconds=1" --keys "$3" \
    --dump-screen dump < /dev/null > out 2> err || status=$?
  [ "$status" = 0 ] || fail "the menu's keys '$3' on $1 ended with $status"
}

# batch EXPECTED IMAGE BLOCK ARGS...: the batch format of IMAGE, which must exit EXPECTED.
batch() {
  local expected=$1 image=$2 block=$3 status=0
  shift 3
  "$FORMATTER" --clock "$clock" "$@" --unit "path=$image,block=$block,format-seconds=1" < /dev/null > out 2> err ||
    status=$?
  [ "$status" = "$expected" ] || fail "formatter $* on $image exited $status, not $expected"
}

# check_fat IMAGE BLOCK START LABEL: fsck.fat on a copy of the volume at block START, and its
# label and sector size as minfo reads them.
check_fat() {
  local image=$1 block=$2 start=$3 label=$4
  dd if="$image" of=volume bs="$block" skip="$start" conv=sparse status=none
  # An unlabelled volume too: its boot sector says "NO NAME    ", which fsck.fat takes for none.
  if ! fsck.fat -n volume > fsck 2>&1; then
    cat fsck >&2
    fail "fsck.fat refused the volume at $start of $image"
  fi
  minfo -i "$image@@$((start * block))" :: > minfo 2>&1 || fail "minfo refused the volume at $start of $image"
  grep -q "^sector size: $block bytes$" minfo || fail "the volume at $start has not $block-byte sectors"
  grep -q "disk label=\"$label" minfo || fail "the volume at $start is not labelled '$label': $(grep label minfo)"
  rm -f volume
}

# The same answers twice: the menu's keys, and the batch's arguments. Each row: format, what
# the medium holds first (blank, or a medium the batch made first: then the flows erase it,
# after the erase question where the menu asks it, and the batch needs --yes), the batch's
# arguments, the menu's keys (unit, format type, answers, then the keys that close the notices
# and leave the program).
sf_keys='Enter s Enter "MYDISK" Enter Enter Esc'
two_partitions='"8" Enter "SYSTEM" Enter Down Enter A Enter "DATA" Enter Esc Enter'
leave='Esc Esc Enter'
cases=(
  "super-floppy|blank|--format super-floppy --label mydisk|$sf_keys"
  "at|blank|--format at --partition 8:system --partition max:DATA|Enter A Enter $two_partitions Esc $leave"
  "nsr|blank|--format nsr --partition 8:system --partition max:data|Enter N Enter $two_partitions Esc $leave"
  "low-level|super-floppy|--format low-level --yes|Enter 1 Enter Enter Esc Esc"
  "at|super-floppy|--yes --format at --partition 8:system --partition max:DATA|Enter A Enter $two_partitions Enter Esc $leave"
  "nsr|at|--yes --format nsr --partition 8:system --partition max:data|Enter N Enter $two_partitions Enter Esc $leave"
  "super-floppy|nsr|--yes --format super-floppy --label mydisk|$sf_keys"
)
for block in 512 1024 2048; do
  for row in "${cases[@]}"; do
    IFS='|' read -r format over arguments keys <<< "$row"
    rm -f menu.img batch.img
    truncate -s 32M menu.img
    [ "$over" = blank ] || batch 0 menu.img "$block" --format "$over"
    cp menu.img batch.img
    menu menu.img "$block" "$keys"
    # shellcheck disable=SC2086
    batch 0 batch.img "$block" $arguments
    cmp -s menu.img batch.img ||
      fail "$format over $over at $block: the batch image differs from the menu's: $(cmp menu.img batch.img)"
    case $format in
      super-floppy)
        check_fat batch.img "$block" 0 MYDISK
        grep -qx "D: Super Floppy, [0-9]* MB free" out || fail "the Super Floppy result line: $(cat out)" ;;
      at)
        [ "$(grep -Ec '^D: AT hard-disk type, partition [15]: [0-9]+ MB, label ' out)" = 2 ] ||
          fail "the AT result lines: $(cat out)"
        if [ "$block" = 512 ]; then
          sfdisk --dump batch.img > table || fail "sfdisk cannot read the AT image"
          grep -Eq '^batch.img1 : start= *32, size= *16352, type=1, bootable' table || fail "partition 1: $(cat table)"
          grep -Eq '^batch.img5 : start= *16416, size= *49120, type=4' table || fail "partition 5: $(cat table)"
          check_fat batch.img 512 32 SYSTEM
          check_fat batch.img 512 16416 DATA
        fi ;;
      nsr)
        udfinfo --blocksize="$block" batch.img > udf 2>&1 || fail "udfinfo refused the NSR image at $block"
        [ "$(grep -c 'type=PSPACE$' udf)" = 2 ] || fail "udfinfo finds not two partitions: $(cat udf)"
        start=$(sed -n 's/^start=\([0-9]*\), blocks=[0-9]*, type=PSPACE$/\1/p' udf | head -n 1)
        check_fat batch.img "$block" "$start" SYSTEM ;;
      low-level)
        [ "$(tr -d '\0' < batch.img | wc -c)" = 0 ] || fail "the low-level format left data on the medium"
        grep -qx "D: low-level format done" out || fail "the low-level result line: $(cat out)" ;;
    esac
  done
done

# Without --yes a medium that holds anything is not written: one line says what it holds,
# exit 1, the image as it was. Each row: what the medium is made of, and the words of the line.
rm -f held.img
truncate -s 32M held.img
printf 'some data' | dd of=held.img bs=512 seek=1 conv=notrunc status=none
cp held.img data.img
for row in "data.img|data in its first blocks" "superfloppy|a Super Floppy volume" "nsr|an NSR volume" \
           "at|an AT hard-disk type layout" "gpt|a GUID partition table (GPT)"; do
  IFS='|' read -r made words <<< "$row"
  rm -f medium.img
  case $made in
    data.img) cp data.img medium.img ;;
    superfloppy) truncate -s 32M medium.img && batch 0 medium.img 512 --format super-floppy ;;
    nsr) truncate -s 32M medium.img && batch 0 medium.img 512 --format nsr ;;
    at) truncate -s 32M medium.img && batch 0 medium.img 512 --format at ;;
    gpt) truncate -s 32M medium.img && printf 'label: gpt\n,10M\n' | sfdisk -q medium.img ;;
  esac
  before=$(md5sum < medium.img)
  for format in super-floppy at nsr low-level; do
    batch 1 medium.img 512 --format "$format"
    [ "$(md5sum < medium.img)" = "$before" ] || fail "--format $format without --yes changed a medium of $made"
    grep -qF "D: the medium holds $words; nothing was written (give --yes" err ||
      fail "--format $format over $made: $(cat err)"
    [ ! -s out ] || fail "a refused format printed a result: $(cat out)"
  done
done

# A write that fails: exit 4 and the message's text, saying the medium may be partly written.
# Each row: format and the blocks whose writes fail.
for row in "super-floppy|3-5" "at|40-50" "nsr|600-700" "super-floppy|0-0"; do
  IFS='|' read -r format blocks <<< "$row"
  rm -f failing.img
  truncate -s 32M failing.img
  status=0
  "$FORMATTER" --format "$format" --unit "path=failing.img,block=512,write-error=$blocks" > out 2> err || status=$?
  [ "$status" = 4 ] || fail "--format $format with write-error=$blocks exited $status, not 4"
  grep -qx "D: Error at WRITE disk." err || fail "--format $format: no message line in $(cat err)"
  # The lines in the order things happened: the write failed, then writing ended.
  [ "$(grep -xn -e "D: Error at WRITE disk." -e "D: writing ended" err | cut -d: -f3- | tr '\n' '|')" = \
    " Error at WRITE disk.| writing ended|" ] || fail "--format $format: the lines are out of order: $(cat err)"
  grep -q "^D: .* format failed: Error at WRITE disk. The medium may be partly written.$" err ||
    fail "--format $format: no failure line in $(cat err)"
done
# Whether writing began is what the request set sent, not how far the flow came: a failure
# before any block write (a Super Floppy over a medium whose block count is unknown, a
# low-level format the unit refuses to start) exits 1 and says nothing was written; a write
# sent, even one that is only the flush after it failing, exits 4. Each row: the format, the
# unit's keys, the exit status, the line.
for row in "super-floppy|blocks=4294967295|1|Unknown Error!! Nothing was written." \
           "low-level|blocks=32768,dos-error=s2:21|1|Error at FORMAT UNIT. This disk is not available. Nothing was written." \
           "super-floppy|blocks=32768,dos-error=s32:29|4|Error at WRITE disk. The medium may be partly written."; do
  IFS='|' read -r format keys expected line <<< "$row"
  rm -f begun.img
  status=0
  "$FORMATTER" --format "$format" --yes --unit "path=begun.img,block=512,$keys" > out 2> err || status=$?
  [ "$status" = "$expected" ] || fail "--format $format with $keys exited $status, not $expected"
  grep -q "^D: .* failed: $line\$" err || fail "--format $format with $keys: no line '$line' in $(cat err)"
done
rm -f begun.img
# The unit's low-level format ends in a failure: exit 4, the message's lines as sentences.
rm -f failing.img
truncate -s 16M failing.img
status=0
"$FORMATTER" --format low-level --unit path=failing.img,block=512,format-state=2,format-seconds=0 > out 2> err || status=$?
[ "$status" = 4 ] || fail "a failed low-level format exited $status, not 4"
grep -qx "D: low-level format failed: Error at FORMAT UNIT. This disk is not available. The medium may be partly written." err ||
  fail "the failed low-level format's line: $(cat err)"
# A critical error while detection reads: no one answers it, the read fails, and without
# --yes a medium that could not be read is not written. (Twice: a run of blocks that fails
# is read again block by block, which a single not-ready would pass.)
status=0
"$FORMATTER" --format super-floppy --unit path=failing.img,block=512,critical=not-ready:2 > out 2> err || status=$?
[ "$status" = 1 ] || fail "a medium that could not be read exited $status, not 1"
grep -qx "D: device error 0x02; the request fails" err || fail "no line for the critical error: $(cat err)"
grep -q "^D: what the medium holds could not be read; nothing was written" err || fail "no refusal: $(cat err)"

# Refused before writing (no room for a second partition of that size): exit 1, nothing written.
rm -f small.img
truncate -s 32M small.img
batch 1 small.img 512 --format nsr --partition 20 --partition 20
grep -qx "D: Not enough space to allocate" err || fail "no space line: $(cat err)"
[ "$(tr -d '\0' < small.img | wc -c)" = 0 ] || fail "a refused layout wrote to the medium"

# A refusal of the medium's own layout (tables this program cannot change, no room left in
# ours for the partition asked) names --new; the medium stays as it was.
rm -f own.img foreign.img
truncate -s 32M own.img foreign.img
batch 0 own.img 512 --format at --partition 20
printf 'label: dos\n,10M,6\n,,6\n' | sfdisk -q foreign.img
for image in own.img foreign.img; do
  sum=$(sha256sum < "$image")
  status=0
  "$FORMATTER" --format at --partition 20 --yes --unit "path=$image,block=512" > out 2> err || status=$?
  [ "$status" = 1 ] || fail "--format at over the layout of $image exited $status, not 1"
  grep -qx "D: --new lays the medium out anew instead (what it holds is lost)" err || fail "the refusal over $image does not name --new: $(cat err)"
  [ "$(sha256sum < "$image")" = "$sum" ] || fail "the refusal changed $image"
done

# Bad arguments: exit 2 before any image is opened or made.
for arguments in "--format floppy" "--format at --label X" "--format super-floppy --partition 8" \
                 "--format at --partition 0" "--format at --partition 1024" "--format nsr --partition 8:NO-DASH" \
                 "--format super-floppy --label TWELVELETTER" "--format at --new --keys Enter" \
                 "--yes" "--format" "--format low-level --new" "--clock 2024-13-01T00:00:00" \
                 "--format super-floppy --clock 2024-02-30T00:00:00" "--format at --clock 2023-02-29T00:00:00" \
                 "--format at --format nsr" "--format super-floppy --label A --label B" "--format at --yes --yes" \
                 "--format nsr$(printf ' --partition 1%.0s' $(seq 11))"; do
  status=0
  # shellcheck disable=SC2086
  "$FORMATTER" $arguments --unit path=never.img,blocks=100 > out 2> err || status=$?
  [ "$status" = 2 ] || fail "formatter $arguments exited $status, not 2"
  [ ! -e never.img ] || fail "formatter $arguments made an image"
  # A repeated option is named.
  case $arguments in
    "--format at --format nsr") grep -q -- "--format is given twice" err || fail "formatter $arguments: $(cat err)" ;;
  esac
done
status=0
"$FORMATTER" --format super-floppy > out 2> err || status=$?
[ "$status" = 2 ] || fail "--format without a unit exited $status"

# An AT layout is appended to (its partitions kept), and laid out anew with --new.
rm -f grow.img
truncate -s 32M grow.img
batch 0 grow.img 512 --format at --partition 8:one
batch 1 grow.img 512 --format at --partition 4:two
batch 0 grow.img 512 --format at --partition 4:two --yes
sfdisk --dump grow.img > table
grep -Eq '^grow.img1 : start= *32, size= *16352, type=1, bootable' table || fail "the kept partition: $(cat table)"
grep -Eq '^grow.img5 : start= *16416, size= *8160, type=1' table || fail "the added partition: $(cat table)"
grep -qx "D: AT hard-disk type, partition 5: 3 MB, label TWO" out || fail "the added partition's line: $(cat out)"
batch 0 grow.img 512 --format at --new --yes --partition 16:new
sfdisk --dump grow.img > table
grep -Eq '^grow.img1 : start= *32, size= *32736, type=1, bootable' table || fail "the new layout: $(cat table)"
[ "$(grep -c '^grow.img' table)" = 1 ] || fail "the old partitions outlived --new: $(cat table)"
check_fat grow.img 512 32 NEW

# Two units: the one that holds data is refused, the other is formatted; exit 1.
rm -f one.img two.img
cp held.img one.img
truncate -s 16M two.img
status=0
"$FORMATTER" --format super-floppy one.img --unit path=two.img,block=512 > out 2> err || status=$?
[ "$status" = 1 ] || fail "a refused unit beside a formatted one exited $status"
grep -q "^D: the medium holds data" err || fail "D: was not refused: $(cat err)"
grep -qx "E: Super Floppy, [0-9]* MB free" out || fail "E: was not formatted: $(cat out)"

# The full-screen program: its closing lines on stderr say what the last format of each unit
# made, or that it failed; a run whose last format failed exits 4.
rm -f screen.img
truncate -s 32M screen.img
status=0
"$FORMATTER" --screen none --unit path=screen.img,block=512,write-error=3-5 --keys 'Enter s Enter Enter Esc' \
  --dump-screen dump < /dev/null > out 2> err || status=$?
[ "$status" = 4 ] || fail "the menu's failed format exited $status, not 4"
grep -qx "D: Super Floppy format failed: Error at WRITE disk. The medium may be partly written." err ||
  fail "no closing line for the failed format: $(cat err)"
menu screen.img 512 "$sf_keys"
grep -qx "D: Super Floppy, [0-9]* MB free" err || fail "no closing line for the Super Floppy made: $(cat err)"
echo "formatter_batch_test: passed"
