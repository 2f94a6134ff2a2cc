#!/usr/bin/env bash
# The real formatter without a terminal over media that other tools made (sfdisk's dos and
# gpt tables, mkfs.fat over the whole medium, mkudffs) and over its own AT and NSR media laid
# out the other way: A and N ask "About to format disk in drive D:" after Register and before
# the first write; the script running out there and Abort both leave the image unchanged;
# Execute leaves only the new layout for blkid -p, wipefs, gdisk and udfinfo. A blank medium
# is not asked about.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in sfdisk mkfs.fat mkudffs udfinfo gdisk wipefs blkid fsck.fat; do
  command -v "$tool" > /dev/null || { echo "formatter_foreign_media_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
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
echo "formatter_foreign_media_test: passed"
