#!/usr/bin/env bash
# The real formatter without a terminal over media that other tools made (sfdisk's dos and
# gpt tables, mkfs.fat over the whole medium, mkudffs) and over its own AT and NSR media laid
# out the other way: A and N ask "About to format disk in drive D:" after Register and before
# the first write; the script running out there and Abort both leave the image unchanged;
# Execute leaves only the new layout for blkid -p, wipefs, gdisk and udfinfo. A blank medium
# is not asked about. Then what lies where the formatter's own look does not reach (a swap
# area, minix and ext4 file systems, GPTs of 512 and 2048-byte sectors): the batch formats
# refuse them by name without --yes, the report lists what blkid, wipefs and sfdisk list, and
# a format clears it; and an AT layout whose first volume was never written is served at
# the length its table says, or refused until block= when nothing says it.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in sfdisk mkfs.fat mkudffs udfinfo gdisk wipefs blkid fsck.fat mkswap mkfs.minix mkfs.ext4 losetup python3; do
  command -v "$tool" > /dev/null || { echo "formatter_foreign_media_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
# shellcheck source=../support/loop_devices.sh
source "$(dirname "$0")/../support/loop_devices.sh"
fail_files="blkid.out wipefs.out gdisk.out"

# run EXPECTED-STATUS IMAGE BLOCK KEYS: the formatter on one SCSI unit served from IMAGE.
run() {
  local expected=$1 status=0
  "$FORMATTER" --screen none --unit "path=$2,block=$3" --keys "$4" --dump-screen dump < /dev/null > out 2> err ||
    status=$?
  [ "$status" = "$expected" ] || fail "$2: keys '$4' gave status $status, not $expected"
}

# The editor's keys for one 20 MB partition labelled NEW in row 0, then Done and Register.
layout() { echo "Enter $1 Enter \"20\" Enter \"new\" Enter Esc Enter"; }

# make NAME KIND: a 32 MB medium as another tool (or this program) leaves it.
make() {
  rm -f "$1"
  truncate -s 32M "$1"
  case $2 in
    dos) printf 'label: dos\n,10M,c\n,,83\n' | sfdisk -q "$1" ;;
    dos6) printf 'label: dos\n,10M,6\n,,6\n' | sfdisk -q "$1" ;;
    gpt) printf 'label: gpt\n,10M\n,,\n' | sfdisk -q "$1" ;;
    fat) mkfs.fat "$1" > /dev/null ;;
    udf) mkudffs -b 2048 --media-type=hd "$1" > /dev/null 2>&1 ;;
    ownat) run 3 "$1" 512 "$(layout a) Enter" ;;
    ownnsr) run 3 "$1" 2048 "$(layout n) Enter" ;;
  esac
}

block_of() { case $1 in udf | ownnsr) echo 2048 ;; *) echo 512 ;; esac; }

# What the tools see after the new layout: only it.
check_new() {
  local image=$1 format=$2 block=$3
  blkid -p "$image" > blkid.out 2>&1 || true
  wipefs --no-act "$image" > wipefs.out 2>&1 || fail "$image: wipefs cannot read it"
  gdisk -l "$image" > gdisk.out 2>&1 < /dev/null || true
  grep -q "GPT: not present" gdisk.out || fail "$image: gdisk still finds a GPT"
  local types
  types=$(awk 'NR > 1 { print $3 }' wipefs.out | sort -u | tr '\n' ' ')
  if [ "$format" = a ]; then
    [ "$(cat blkid.out)" = "$image: PTTYPE=\"dos\"" ] || fail "$image after A: blkid -p sees more than the table"
    [ "$types" = "dos " ] || fail "$image after A: wipefs finds $types"
    ! udfinfo "$image" > /dev/null 2>&1 || fail "$image after A: udfinfo still finds a UDF volume"
    local start
    # partx counts the table's starts in 512-byte sectors; the table counts blocks.
    start=$(partx -g -o START "$image" | head -n 1 | tr -d ' ')
    dd if="$image" of=p1.img bs="$block" skip="$start" count=$((20 * 1048576 / block)) status=none
    fsck.fat -n p1.img > fsck.out 2>&1 || fail "$image after A: fsck.fat on partition 1: $(cat fsck.out)"
  else
    grep -q 'TYPE="udf"' blkid.out || fail "$image after N: blkid -p finds no NSR volume"
    grep -q 'PTTYPE' blkid.out && fail "$image after N: blkid -p still finds a partition table"
    [ "$types" = "udf " ] || fail "$image after N: wipefs finds $types"
    udfinfo --blocksize="$block" "$image" > udfinfo.out 2>&1 || fail "$image after N: udfinfo: $(cat udfinfo.out)"
  fi
}

cases="dos:a dos:n dos6:n gpt:a gpt:n fat:a fat:n udf:a udf:n ownat:n ownnsr:a"
for c in $cases; do
  kind=${c%%:*}
  format=${c##*:}
  image=$kind-$format.img
  block=$(block_of "$kind")
  make "$image" "$kind"
  sum=$(md5sum < "$image")
  # The script runs out at the question: it names the drive, and nothing is written yet.
  run 3 "$image" "$block" "$(layout "$format")"
  grep -qF "About to format disk in drive D:" dump || fail "$image: no question before $format erases it"
  grep -qF "All existing data on disk will be lost." dump || fail "$image: the question does not say what is lost"
  [ "$(md5sum < "$image")" = "$sum" ] || fail "$image: written before the question was answered"
  # Abort: nothing written, back at the unit list.
  run 3 "$image" "$block" "$(layout "$format") Down Enter"
  grep -qF "Select a Drive Unit" dump || fail "$image: Abort does not go back to the unit list"
  [ "$(md5sum < "$image")" = "$sum" ] || fail "$image: Abort wrote to the medium"
  # Execute: the new layout alone.
  run 3 "$image" "$block" "$(layout "$format") Enter Enter"
  grep -qF "Have to reboot the system" dump || grep -qF "Select a Drive Unit" dump || fail "$image: Execute did not finish"
  check_new "$image" "$format" "$block"
done

# A blank medium is asked nothing new: Register goes straight to the work and its notice.
for format in a n; do
  rm -f blank.img
  truncate -s 32M blank.img
  run 3 blank.img 512 "$(layout "$format")"
  grep -qF "About to format disk" dump && fail "a blank medium is asked about under $format"
  grep -qF "format was successful!" dump || grep -qF "Format was successful!" dump || fail "no notice on a blank medium"
done

# batch EXPECTED-STATUS IMAGE UNIT-EXTRA ARGS...: a batch format of one unit served from IMAGE.
batch() {
  local expected=$1 image=$2 extra=$3 status=0
  shift 3
  "$FORMATTER" --clock 2024-05-06T07:08:09 "$@" --unit "path=$image$extra" < /dev/null > out 2> err || status=$?
  [ "$status" = "$expected" ] || fail "formatter $* on $image$extra exited $status, not $expected"
}

# make_tool IMAGE KIND BLOCK: a 32 MB medium as another Linux tool leaves it; a GPT of
# 2048-byte sectors is made through a loop device of that sector length.
make_tool() {
  rm -f "$1"
  truncate -s 32M "$1"
  case $2 in
    swap) mkswap -q -L SWAPPY "$1" ;;
    minix) mkfs.minix "$1" > /dev/null ;;
    ext4) mkfs.ext4 -q -F -L EXTRA "$1" ;;
    dos) printf 'label: dos\n,10M,83,*\n,,5\n,4M,83\n' | sfdisk -q "$1" ;;
    gpt)
      if [ "$3" = 512 ]; then
        printf 'label: gpt\nsize=10M, name=first\n,\n' | sfdisk -q "$1"
      else
        local loop
        loop=$(losetup -b 2048 -f --show "$1")
        printf 'label: gpt\nsize=10M, name=first\n,\n' | sfdisk -q "$loop" 2> /dev/null || true
        detach_loop "$loop" "$1"
      fi
      ;;
  esac
}

# tool_view IMAGE BLOCK COMMAND...: COMMAND run on the image as a tool sees it at BLOCK-byte
# sectors (the file itself at 512, a read-only loop device of that sector length otherwise).
tool_view() {
  local image=$1 block=$2 loop status=0
  shift 2
  if [ "$block" = 512 ]; then
    "$@" "$image" || status=$?
  else
    loop=$(losetup -r -b "$block" -f --show "$image")
    "$@" "$loop" || status=$?
    detach_loop "$loop" "$image"
  fi
  return $status
}

# The report against the tools: each signature's type and offset as wipefs lists them (at the
# unit's sector length and at 512, which the tools take for a file), the label and UUID that
# blkid -p gives, and the partition table's entries as sfdisk --json gives them.
check_report() {
  local image=$1 block=$2
  "$FORMATTER" --report --json --unit "path=$image,block=$block" > report.json 2> err || fail "$image: the report failed"
  { wipefs --no-act --noheadings --output TYPE,OFFSET "$image"
    tool_view "$image" "$block" wipefs --no-act --noheadings --output TYPE,OFFSET; } | sort -u > wipefs.out
  tool_view "$image" "$block" blkid -p -o export > blkid.out || true
  tool_view "$image" "$block" sfdisk --json > sfdisk.json 2> /dev/null || echo '{}' > sfdisk.json
  python3 - "$image" <<'PY' || fail "$1: the report differs from the tools: $(cat report.json)"
import json, re, sys
unit = json.load(open("report.json"))["units"][0]
assert unit["format"] == "foreign", unit["format"]
ours = sorted({"%s %s" % (s["type"], hex(s["offset"])) for s in unit["signatures"]})
theirs = sorted(" ".join(line.split()) for line in open("wipefs.out") if line.strip())
assert ours == theirs, (ours, theirs)
blkid = dict(line.rstrip("\n").split("=", 1) for line in open("blkid.out") if "=" in line)
kind = blkid.get("TYPE") or blkid.get("PTTYPE")
found = [s for s in unit["signatures"] if s["type"] == kind]
assert found, (kind, unit["signatures"])
uuid = blkid.get("UUID") or blkid.get("PTUUID")
assert (found[0]["uuid"] or "").lower() == (uuid or "").lower(), (found[0], uuid)
assert (found[0]["label"] or None) == blkid.get("LABEL"), (found[0], blkid)
table = json.load(open("sfdisk.json")).get("partitiontable")
mine = unit["partitionTable"]
if table is None:
    assert mine is None, mine
else:
    assert (mine["type"], mine["sectorSize"]) == (table["label"], table["sectorsize"]), mine
    assert mine["id"].lower() in (table["id"].lower(), table["id"].lower().replace("0x", "")), (mine["id"], table["id"])
    assert len(mine["partitions"]) == len(table["partitions"]), mine
    for m, t in zip(mine["partitions"], table["partitions"]):
        assert m["number"] == int(re.search(r"(\d+)$", t["node"]).group(1)), (m, t)
        assert (m["start"], m["size"], m["type"].lower()) == (t["start"], t["size"], t["type"].lower()), (m, t)
        assert (m["uuid"] or "").lower() == t.get("uuid", m["uuid"] or "").lower() or "uuid" not in t, (m, t)
        assert m["bootable"] == t.get("bootable", False), (m, t)
        assert (m["name"] or None) == t.get("name"), (m, t)
PY
}

# What only the new layout may leave, in both views: the types wipefs lists, and blkid -p.
check_only_new() {
  local image=$1 block=$2 format=$3 want
  case $format in super-floppy) want=vfat ;; at) want=dos ;; nsr) want=udf ;; esac
  local view
  for view in 512 "$block"; do
    local types
    types=$(tool_view "$image" "$view" wipefs --no-act --noheadings --output TYPE | sort -u | tr '\n' ' ')
    [ "$types" = "$want " ] || fail "$image after $format: wipefs at $view finds $types"
    tool_view "$image" "$view" blkid -p > blkid.out 2>&1 || true
    case $format in
      at) grep -q 'PTTYPE="dos"' blkid.out && ! grep -q ' TYPE=' blkid.out ;;
      *) grep -q " TYPE=\"$want\"" blkid.out && ! grep -q 'PTTYPE' blkid.out ;;
    esac || fail "$image after $format: blkid -p at $view: $(cat blkid.out)"
  done
}

words_of() {
  case $1 in
    swap) echo "a swap area labelled \"SWAPPY\"" ;;
    minix) echo "a minix file system" ;;
    ext4) echo "an ext4 file system labelled \"EXTRA\"" ;;
    gpt) echo "a GUID partition table (GPT)" ;;
  esac
}

for c in dos:512 swap:512 swap:2048 minix:512 minix:2048 ext4:512 ext4:2048 gpt:512 gpt:2048; do
  kind=${c%%:*}
  block=${c##*:}
  image=$kind$block.img
  make_tool "$image" "$kind" "$block"
  check_report "$image" "$block"
  [ "$kind" = dos ] && continue
  for format in super-floppy at nsr; do
    make_tool "$image" "$kind" "$block"
    sum=$(md5sum < "$image")
    batch 1 "$image" ",block=$block" --format "$format"
    grep -qxF "D: the medium holds $(words_of "$kind"); nothing was written (give --yes to format it anyway)" err ||
      fail "$image: --format $format without --yes does not name what it holds"
    [ "$(md5sum < "$image")" = "$sum" ] || fail "$image: --format $format without --yes wrote to it"
    batch 0 "$image" ",block=$block" --format "$format" --yes
    check_only_new "$image" "$block" "$format"
  done
  # The menu asks before A erases it.
  make_tool "$image" "$kind" "$block"
  run 3 "$image" "$block" "$(layout a)"
  grep -qF "About to format disk in drive D:" dump || fail "$image: the menu does not ask before A erases it"
done

# A driver without the probe request (a DOS driver's answer: invalid function) leaves the
# formatter its own look: the swap area's header in block 0 of 2048 bytes is still data.
make_tool swap2048.img swap 2048
batch 1 swap2048.img ",block=2048,dos-error=r32:1" --format at
grep -qxF "D: the medium holds data in its first blocks; nothing was written (give --yes to format it anyway)" err ||
  fail "without the probe the swap area's first block is not seen: $(cat err)"

# One byte in the second place of the recognition area (byte 32768 + 2048) is something on
# the medium too: the batch refuses it, the menu asks.
for block in 512 2048; do
  rm -f marked.img
  truncate -s 32M marked.img
  printf 'x' | dd of=marked.img bs=1 seek=$((32768 + 2048 + 100)) conv=notrunc status=none
  batch 1 marked.img ",block=$block" --format at
  grep -qF "the medium holds data in its first blocks" err || fail "marked.img at $block is not refused"
  run 3 marked.img "$block" "$(layout n)"
  grep -qF "About to format disk in drive D:" dump || fail "marked.img at $block is not asked about"
done

# An AT layout made at 512 whose first volume was never written (a cut format): its table's
# extended partition reaches the end of the medium only at 512, so the same command without
# block= writes at 512 again, over the same table.
rm -f cut.img
batch 0 cut.img ",blocks=65536,block=512" --format at --partition 8 --partition max
sfdisk --dump cut.img | grep '^cut' > table.before
dd if=/dev/zero of=cut.img bs=512 seek=32 count=2048 conv=notrunc status=none
batch 0 cut.img "" --format at --new --yes --partition 8 --partition max
grep -qxF "MO unit D: cut.img served as 512-byte blocks, as the extent of its partition table says" err ||
  fail "cut.img: the start-up line does not name the table's extent: $(cat err)"
sfdisk --dump cut.img | grep '^cut' > table.after
diff table.before table.after > /dev/null || fail "cut.img: the table moved: $(diff table.before table.after)"
# The extended boot record at its 512-byte place, the volumes at theirs.
ext=$(awk '$7 ~ /^type=5/ { sub(",", "", $4); print $4 }' table.after)
[ "$(od -An -tx1 -j $((ext * 512 + 510)) -N2 cut.img | tr -d ' ')" = 55aa ] || fail "cut.img: no EBR at sector $ext"
# Each volume fills its partition.
awk '$7 !~ /^type=5/ { sub(",", "", $4); sub(",", "", $6); print $4, $6 }' table.after > volumes
[ "$(wc -l < volumes)" = 2 ] || fail "cut.img: $(cat table.after)"
while read -r start size; do
  dd if=cut.img of=vol.img bs=512 skip="$start" count="$size" status=none
  status=0
  fsck.fat -n vol.img > fsck.out 2>&1 || status=$?
  # (An unlabelled volume's blank label field is fsck.fat's one complaint.)
  [ "$status" = 0 ] || { [ "$status" = 1 ] && grep -q "Label '' stored in boot sector is not valid" fsck.out; } ||
    fail "cut.img: the volume at sector $start: $(cat fsck.out)"
  [ "$(od -An -tu2 -j 11 -N2 vol.img | tr -d ' ')" = 512 ] || fail "cut.img: the volume at $start is not of 512-byte sectors"
done < volumes
# Made at 2048, its table fits the medium at every length: nothing says the length, and the
# format is refused, batch and menu alike, until block= gives it.
rm -f cut2.img
batch 0 cut2.img ",blocks=16384,block=2048" --format at --partition 8 --partition max
dd if=/dev/zero of=cut2.img bs=2048 seek=32 count=512 conv=notrunc status=none
sum=$(md5sum < cut2.img)
for args in "at --new" super-floppy "nsr --new"; do
  format=${args%% *}
  # shellcheck disable=SC2086
  batch 1 cut2.img "" --format $args --yes
  grep -qxF "MO unit D: cut2.img served as 2048-byte blocks, a length not read from the medium (block= chooses)" err ||
    fail "cut2.img: the start-up line does not say the length was not read: $(cat err)"
  grep -qF "D: The block length of this disk is not known. Give block= with the unit to choose it." err ||
    fail "cut2.img: --format $format is not refused for its length: $(cat err)"
done
for keys in "Enter S" "$(layout n)"; do
  "$FORMATTER" --screen none --keys "$keys" --dump-screen dump cut2.img < /dev/null > out 2> err || true
  grep -qF "The block length of this disk is not known." dump || fail "cut2.img: the menu's $keys does not refuse it"
done
[ "$(md5sum < cut2.img)" = "$sum" ] || fail "cut2.img was written while its length was not known"
batch 0 cut2.img ",block=2048" --format at --new --yes --partition 8 --partition max
echo "formatter_foreign_media_test: passed"
