#!/usr/bin/env bash
# The report's FAT figures of volumes that mkfs.fat makes at every FAT type and sector
# length, against fsck.fat and minfo: the FAT type as they read it (a boot sector that gives
# its FAT size in the 32-bit field is FAT32, however few its clusters), the clusters, and
# the free ones (FAT32 entries are 28 bits wide). Then volumes the report must not call
# healthy: one whose boot sector claims more blocks than the image has, and one of sectors
# of a length this program does not treat; the layout picture; and the count of read
# requests a report makes.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in python3 mkfs.fat fsck.fat minfo mcopy strace; do
  command -v "$tool" > /dev/null || { echo "formatter_report_figures_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="report.json checker"

# field EXPR: a Python expression over the report's first unit `u` (and `v`, its volumes).
field() {
  python3 -c "import json,sys; u=json.load(open('report.json'))['units'][0]; v=u['volumes']; print($1)"
}

# poke_last_fat32 IMAGE VALUE: VALUE as the last cluster's entry in every FAT of a FAT32
# image (a cluster nothing uses).
poke_last_fat32() {
  python3 - "$@" <<'EOF'
import struct, sys
image, value = sys.argv[1], int(sys.argv[2], 0)
with open(image, "r+b") as f:
    boot = f.read(512)
    sector, = struct.unpack_from("<H", boot, 11)
    reserved, = struct.unpack_from("<H", boot, 14)
    total = struct.unpack_from("<H", boot, 19)[0] or struct.unpack_from("<I", boot, 32)[0]
    fat_sectors, = struct.unpack_from("<I", boot, 36)
    cluster = (total - reserved - boot[16] * fat_sectors) // boot[13] + 1
    for k in range(boot[16]):
        f.seek((reserved + k * fat_sectors) * sector + cluster * 4)
        f.write(struct.pack("<I", value))
EOF
}

seq 1 20000 > data.txt
# FAT bits, sector bytes, sectors per cluster, image MB. The small FAT32 volumes (fewer
# than 65525 clusters) are the ones a count of clusters alone calls FAT16.
while read -r bits sector spc megabytes; do
  case_name="FAT$bits -S $sector -s $spc on $megabytes MB"
  rm -f m.img
  truncate -s "${megabytes}M" m.img
  # (-g 1/25 at 1024-byte sectors: on mkfs.fat's default geometry there minfo fails an
  # assertion of its own.)
  geometry=()
  [ "$sector" = 1024 ] && geometry=(-g 1/25)
  mkfs.fat -F "$bits" -S "$sector" -s "$spc" "${geometry[@]}" m.img > /dev/null 2>&1 || fail "mkfs.fat refused $case_name"
  # Something in use besides the root, where mtools takes the volume.
  mcopy -i m.img data.txt ::DATA.TXT 2> /dev/null || true
  # An entry with only its 4 reserved top bits set is free, as fsck.fat reads it.
  [ "$bits" = 32 ] && poke_last_fat32 m.img 0xF0000000
  "$FORMATTER" --report --json m.img > report.json 2> err || fail "$case_name: the report exits $?"
  read -r fat clusters free < <(field "v[0]['fatType'], v[0]['clusters'], v[0]['freeClusters']" | tr -d "(),'")
  fsck.fat -n -v m.img > checker 2>&1 || fail "$case_name: fsck.fat refused it"
  read -r used total < <(sed -n 's/^m.img: [0-9]* files, \([0-9]*\)\/\([0-9]*\) clusters$/\1 \2/p' checker)
  [ "$clusters $free" = "$total $((total - used))" ] ||
    fail "$case_name: $clusters clusters, $free free; fsck.fat $total, $((total - used)) free"
  grep -q "$bits bit entries" checker || fail "$case_name: fsck.fat does not read FAT$bits"
  minfo -i m.img :: > checker 2>&1 || fail "$case_name: minfo refused it"
  grep -q "^disk type=\"$fat *\"$" checker || fail "$case_name: the report says $fat, minfo $(grep 'disk type' checker)"
  [ "$fat" = "FAT$bits" ] || fail "$case_name: reported as $fat"
done <<'EOF'
12 512 4 4
12 1024 4 8
12 2048 1 8
16 512 4 64
16 1024 8 64
16 2048 1 64
32 512 8 64
32 512 1 64
32 1024 8 64
32 2048 1 64
EOF

# Volumes the report must not call healthy: the problem in the text and the JSON, exit 1.
# An image cut short of what its boot sector claims (fsck.fat fails at its last sector), and
# a volume of 4096-byte sectors, a length the unit list refuses.
truncate -s 32M cut.img
mkfs.fat -F 16 cut.img > /dev/null
truncate -s 20M cut.img
fsck.fat -n cut.img > checker 2>&1 && fail "fsck.fat takes the cut image: the fixture shows nothing"
truncate -s 64M wide.img
mkfs.fat -S 4096 wide.img > /dev/null
while read -r image problem; do
  for json in "" --json; do
    status=0
    "$FORMATTER" --report $json "$image" > report.json 2> err || status=$?
    [ "$status" = 1 ] || fail "the report of $image $json exits $status"
    grep -qF "$problem" report.json || fail "the report of $image $json does not say \"$problem\""
  done
  [ "$(field "v[0]['problem'] is not None and v[0]['fatType'] is None")" = True ] ||
    fail "$image: its volume has figures or no problem"
done <<'EOF'
cut.img its boot sector claims 65536 blocks, but the medium has 40960
wide.img its boot sector gives 4096-byte sectors, which this program does not treat
EOF

# The layout picture shows every stretch of the medium, however small beside the rest: an
# NSR volume's descriptors before and after its partitions at every block length, the
# partition of a small AT medium from its first column. Format, block length, blocks, a
# pattern of the whole picture.
while read -r format block blocks pattern; do
  rm -f picture.img
  "$FORMATTER" --format "$format" --partition max --unit "path=picture.img,blocks=$blocks,block=$block" > out 2> err ||
    fail "--format $format at $block: $(cat err)"
  "$FORMATTER" --report --json picture.img > report.json 2> err || fail "the report of $format at $block exits $?"
  layout=$(field "u['layout']")
  [ "${#layout}" = 62 ] || fail "$format at $block: the picture is ${#layout} characters wide: $layout"
  echo "$layout" | grep -Eqx -- "$pattern" || fail "$format at $block: the picture $layout is not $pattern"
done <<'EOF'
nsr 512 131072 \[#+\|P0=+(\|[.]+)?\|?#+\]
nsr 1024 65536 \[#+\|P0=+(\|[.]+)?\|?#+\]
nsr 2048 32768 \[#+\|P0=+(\|[.]+)?\|?#+\]
at 512 3000 \[P1=+\|free[.]+\]
at 2048 8000 \[P1=+(\|free[.]+)?\]
EOF

# A report reads a FAT in runs, not a block at a time: a FAT32 volume of 1009 FAT sectors
# at 512 bytes is read in a handful of requests (each a pread of the image).
truncate -s 1G big.img
mkfs.fat -F 32 -S 512 -s 8 big.img > /dev/null
# (A sanitizer build's leak check cannot run under ptrace.)
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -c -e trace=pread64 -o checker "$FORMATTER" --report big.img > out 2> err || fail "the report of big.img: $(cat err)"
reads=$(awk '$NF == "pread64" { print $4 }' checker)
[ -n "$reads" ] && [ "$reads" -le 20 ] || fail "the report of big.img made ${reads:-no} reads: $(cat checker)"
echo "formatter_report_figures_test: passed"
