#!/usr/bin/env bash
# The real formatter makes and re-edits NSR volumes from the format-type menu's "N" entry,
# driven by key scripts with no terminal: udfinfo and blkid recognise each volume, every
# partition's FAT volume passes fsck.fat and mtools at its offset with the unit's geometry,
# re-editing leaves the kept partitions' bytes as they were, and the run ends with the
# reboot notice.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="udfinfo"

# run UNIT KEYS [STATUS]: the formatter with one unit and a key script; status 0 (the script
# ends with the reboot notice closed) unless another is given.
run() {
  local status=0
  "$FORMATTER" --screen none --unit "$1" --keys "$2" --dump-screen dump < /dev/null > out 2> err || status=$?
  [ "$status" = "${3:-0}" ] || fail "formatter --unit $1 --keys '$2' gave status $status"
}

# The partitions udfinfo finds, one "start blocks" line each.
partitions() {
  udfinfo --blocksize="$2" "$1" > udfinfo 2>&1 || fail "udfinfo refused $1"
  sed -n 's/^start=\([0-9]*\), blocks=\([0-9]*\), type=PSPACE$/\1 \2/p' udfinfo
}

# The partition descriptors from block 259 on, "number start blocks" each, read from the
# image with od (udfinfo lists two partition spaces at most).
descriptors() {
  local image=$1 block=$2 b=259
  while [ "$(od -An -t u2 -j $((b * block)) -N 2 "$image" | tr -d ' ')" = 5 ]; do
    echo "$(od -An -t u2 -j $((b * block + 22)) -N 2 "$image" | tr -d ' ')" \
      "$(od -An -t u4 -j $((b * block + 188)) -N 4 "$image" | tr -d ' ')" \
      "$(od -An -t u4 -j $((b * block + 192)) -N 4 "$image" | tr -d ' ')"
    b=$((b + 1))
  done
}

# check_fat IMAGE BLOCK START BLOCKS HEADS SECTORS LABEL: fsck.fat on a copy of the volume,
# minfo and mdir at its offset.
check_fat() {
  local image=$1 block=$2 start=$3 blocks=$4 heads=$5 sectors=$6 label=$7
  dd if="$image" of=volume bs="$block" skip="$start" count="$blocks" conv=sparse status=none
  # An unlabelled volume too: its boot sector says "NO NAME    ", which fsck.fat takes for none.
  fsck.fat -n volume > fsck 2>&1 || { cat fsck >&2; fail "fsck.fat refused the volume at $start"; }
  rm -f volume
  local at="$image@@$((start * block))"
  minfo -i "$at" :: > minfo 2>&1 || fail "minfo refused the volume at $start"
  grep -q "^heads: $heads$" minfo || fail "the volume at $start has not $heads heads: $(grep heads minfo)"
  grep -q "^sectors per track: $sectors$" minfo || fail "the volume at $start has not $sectors sectors per track"
  grep -q "^hidden sectors: $start$" minfo || fail "the volume at $start does not count $start hidden sectors"
  grep -q "^sector size: $block bytes$" minfo || fail "the volume at $start has not $block-byte sectors"
  if [ -n "$label" ]; then
    mdir -i "$at" :: > mdir 2>&1 || fail "mdir refused the volume at $start"
    grep -q "Volume in drive : is $label" mdir || fail "the volume at $start is not labelled $label"
  fi
}

new_two='Enter N Enter 5 Enter "first" Enter Down Down Down Enter 3 Enter Enter Esc Enter Enter Esc Enter'

# A new volume on an IDE unit of 512-byte blocks: FAT volumes with 16 heads and 63 sectors.
run path=ide.img,kind=ide,block=512,blocks=81920 "$new_two"
blkid -p -o export ide.img | grep -qx "TYPE=udf" || fail "blkid does not see a UDF volume"
blkid -p -o export ide.img | grep -qx "BLOCK_SIZE=512" || fail "blkid does not see 512-byte blocks"
mapfile -t parts < <(partitions ide.img 512)
[ "${parts[*]}" = "512 10240 10752 6144" ] || fail "partitions ${parts[*]}"
grep -q "overlaps" udfinfo && fail "udfinfo finds overlapping blocks"
grep -q "^start=81408, blocks=255, type=RVDS$" udfinfo || fail "the reserve sequence is not at N - 512"
grep -q "^start=81663, blocks=1, type=ANCHOR$" udfinfo || fail "no second anchor at N - 257"
check_fat ide.img 512 512 10240 16 63 FIRST
check_fat ide.img 512 10752 6144 16 63 ""

# Re-editing it: the menu marks NSR, a partition joins in row 1, the kept ones stay as they were.
mcopy -i ide.img@@$((512 * 512)) /etc/hostname ::KEPT.TXT
kept0=$(dd if=ide.img bs=512 skip=512 count=10240 status=none | sha256sum)
kept3=$(dd if=ide.img bs=512 skip=10752 count=6144 status=none | sha256sum)
# The script runs out at the menu (status 3): the dump shows it.
status=0
"$FORMATTER" --screen none --unit path=ide.img,kind=ide,block=512,blocks=81920 --keys 'Enter' --dump-screen dump \
  < /dev/null > out 2> err || status=$?
[ "$status" = 3 ] || fail "the formatter stopped at the menu with status $status"
grep -qF "║       * N NSR                        ║" dump || fail "the menu does not mark the NSR volume"
run path=ide.img,kind=ide,block=512,blocks=81920 'Enter N Down Enter 2 Enter "added" Enter Esc Enter Enter Esc Enter'
mapfile -t parts < <(descriptors ide.img 512)
[ "${parts[*]}" = "0 512 10240 1 16896 4096 3 10752 6144" ] || fail "partitions after re-editing: ${parts[*]}"
[ "$(dd if=ide.img bs=512 skip=512 count=10240 status=none | sha256sum)" = "$kept0" ] || fail "row 0 was touched"
[ "$(dd if=ide.img bs=512 skip=10752 count=6144 status=none | sha256sum)" = "$kept3" ] || fail "row 3 was touched"
check_fat ide.img 512 16896 4096 16 63 ADDED
mtype -i ide.img@@$((512 * 512)) ::KEPT.TXT | cmp -s - /etc/hostname || fail "the kept file changed"

# A SCSI unit of 2048-byte blocks: 64 heads and 32 sectors. The script stops at the end of
# the run (status 3) with the reboot notice on screen.
run path=scsi.img,block=2048,blocks=20480 "${new_two% Enter}" 3
grep -qF "║ Have to reboot the system to save the changes ║" dump || fail "no reboot notice at the end of the run"
blkid -p -o export scsi.img | grep -qx "BLOCK_SIZE=2048" || fail "blkid does not see 2048-byte blocks"
mapfile -t parts < <(partitions scsi.img 2048)
[ "${parts[*]}" = "512 2560 3072 1536" ] || fail "partitions on 2048-byte blocks: ${parts[*]}"
check_fat scsi.img 2048 512 2560 64 32 FIRST
check_fat scsi.img 2048 3072 1536 64 32 ""
# A partition space of 4 GiB or more has no 32-bit extent in the unallocated space
# descriptor: the medium is refused with message 17, and the sparse image stays unwritten.
run path=big.img,block=2048,blocks=2500000 'Enter N' 3
grep -qF "This disk is out of this specification." dump || fail "a 5 GB medium is not refused with message 17"
[ "$(stat -c %b big.img)" = 0 ] || fail "something was written on the refused 5 GB medium"
rm -f big.img
echo "formatter_nsr_test: passed"
