#!/usr/bin/env bash
# Edges of the report, the batch formats and the menu that nothing else holds: file names
# that JSON must escape, the fields that are null for a format, a serial-less boot sector,
# media the unit list refuses, marks in the first blocks that are data and not a volume, a
# medium that ends at block 256; a batch's worst status over two units, its refusal of a
# medium that needs a low-level format, ten small partitions; and the menu's closing line
# after a failed format and a later Abort.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in python3 mkfs.fat sfdisk; do
  command -v "$tool" > /dev/null || { echo "formatter_edge_cases_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="out"

# json EXPR: a Python expression over the JSON report in `out`, its first unit `u` and
# that unit's volumes `v`.
json() {
  python3 -c "import json; d=json.load(open('out')); u=d['units'][0]; v=u['volumes']; print($1)"
}

# put IMAGE OFFSET HEX: the bytes HEX (two digits each) written over IMAGE at OFFSET.
put() {
  # shellcheck disable=SC2059
  printf "$(echo "$3" | sed 's/../\\x&/g')" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

truncate -s 4M sf.img
mkfs.fat -n EDGE sf.img > /dev/null
"$FORMATTER" --format nsr --partition max --unit path=nsr.img,blocks=8192,block=2048 > out 2> err || fail "nsr.img: $(cat err)"
"$FORMATTER" --format at --partition max --unit path=at.img,blocks=8192,block=512 > out 2> err || fail "at.img: $(cat err)"

# The JSON report: each row an image (made from a fixture of the ones above), the units'
# exit status, and a Python assertion over it.
cp sf.img 'back\slash "quoted".img'
cp sf.img serial-less.img
put serial-less.img 38 00  # no extended boot signature (0x29): no serial, no label
truncate -s 64K block1.img
put block1.img 512 0200  # 02 00, an anchor's tag identifier, but in block 1
truncate -s 128K short.img  # 256 blocks of 512: block 256 is past the end
while IFS='|' read -r spec status check; do
  result=0
  # shellcheck disable=SC2086
  "$FORMATTER" --report --json $spec > out 2> err || result=$?
  [ "$result" = "$status" ] || fail "the report of $spec exits $result, not $status"
  json "$check" | grep -qx True || fail "the report of $spec: not $check"
done <<'EOF'
--unit path=sf.img|0|v[0]['type'] is None and v[0]['partition'] is None and v[0]['serial'] is not None
--unit path=nsr.img|0|v[0]['type'] is None and v[0]['partition'] == 0
--unit path=at.img|0|v[0]['type'] in (1, 4, 6) and v[0]['partition'] == 1
--unit path=serial-less.img|0|v[0]['serial'] is None and v[0]['fatType'] == 'FAT12'
--unit path=block1.img,block=512|0|u['format'] == 'foreign' and u['problem'] == 'block 1 holds data of no format this program reads'
--unit path=short.img,block=512|0|u['format'] == 'none' and u['problem'] is None
--unit path=sf.img,type=0x81,wp=1|1|u['format'] == 'unreadable' and 'low-level format' in u['problem']
EOF
"$FORMATTER" --report --json 'back\slash "quoted".img' > out 2> err || fail "the report of a quoted name: $(cat err)"
[ "$(json "u['path']")" = 'back\slash "quoted".img' ] || fail "the quoted name comes back as $(json "u['path']")"
# The text shows a missing serial as "-".
"$FORMATTER" --report serial-less.img > out 2> err || fail "the text report of serial-less.img: $(cat err)"
awk '$1 == "part" { on = 1; next } on { print $NF }' out | grep -qx -- - || fail "the serial column of serial-less.img: $(cat out)"

# Batch formats. Two units, one failing while writing and one refused (it holds a volume,
# and no --yes), in either order: the worst status, 4.
for order in "fail refuse" "refuse fail"; do
  units=()
  for kind in $order; do
    case $kind in
      fail) rm -f failing.img; truncate -s 4M failing.img; units+=(--unit path=failing.img,block=512,write-error=3-5) ;;
      refuse) cp sf.img held.img; units+=(--unit path=held.img) ;;
    esac
  done
  status=0
  "$FORMATTER" --format super-floppy "${units[@]}" > out 2> err || status=$?
  [ "$status" = 4 ] || fail "a failing unit and a refused one ($order) exit $status, not 4"
  cmp -s sf.img held.img || fail "the refused unit ($order) was written"
done
# A medium that needs the unit's low-level format takes no other, --yes or not: exit 1, the
# message, nothing written.
cp sf.img needs.img
status=0
"$FORMATTER" --format super-floppy --yes --unit path=needs.img,type=0x81 > out 2> err || status=$?
[ "$status" = 1 ] || fail "--yes over a medium of type 0x81 exits $status, not 1"
grep -q "^D: .*[Ll]ow [Ll]evel" err || fail "no low-level message for the medium of type 0x81: $(cat err)"
cmp -s sf.img needs.img || fail "the medium of type 0x81 was written"
# Ten partitions of 2 MB on 64 MB: ten, as sfdisk reads them.
args=()
for _ in $(seq 10); do args+=(--partition 2); done
"$FORMATTER" --format at "${args[@]}" --unit path=ten.img,blocks=131072,block=512 > out 2> err ||
  fail "ten partitions of 2 MB: $(cat err)"
[ "$(sfdisk --dump ten.img | grep -c 'type=[146]$\|type=[146],')" = 10 ] || fail "sfdisk does not read ten FAT partitions: $(sfdisk --dump ten.img)"
[ "$(grep -c '^D: AT hard-disk type, partition' out)" = 10 ] || fail "not ten result lines: $(cat out)"

# The menu: a Super Floppy that fails, then on the same unit a Super Floppy left at Abort.
# The Abort made nothing, so the unit's closing line is still the failure, and the run exits 4.
rm -f menu.img
truncate -s 32M menu.img
keys='Enter s Enter Enter Enter s'
status=0
"$FORMATTER" --screen none --unit path=menu.img,block=512,write-error=3-5 --keys "$keys" --dump-screen dump \
  < /dev/null > out 2> err || status=$?
grep -q "Abort" dump || fail "the second Super Floppy does not ask Execute/Abort"
status=0
"$FORMATTER" --screen none --unit path=menu.img,block=512,write-error=3-5 --keys "$keys Esc Esc" --dump-screen dump \
  < /dev/null > out 2> err || status=$?
[ "$status" = 4 ] || fail "a failed format and a later Abort exit $status, not 4"
grep -qx "D: Super Floppy format failed: Error at WRITE disk. The medium may be partly written." err ||
  fail "the closing line after the Abort: $(cat err)"
echo "formatter_edge_cases_test: passed"
