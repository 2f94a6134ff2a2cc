#!/usr/bin/env bash
# formatter --report on the images the real formatter makes (Super Floppy, AT HDD Type and
# NSR at 512, 1024 and 2048-byte blocks, by key scripts), on blank and foreign ones: every
# figure of the JSON report equals what sfdisk --dump, udfinfo, minfo, mdir and fsck.fat say,
# the JSON parses and has its documented shape, a report leaves every image as it was and
# never makes one, and an image opened without block= is served at the length its bytes say.
# Last, the README's report example is replayed.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
src=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
for tool in python3 sfdisk udfinfo minfo mdir mcopy mdel fsck.fat mkfs.fat mkudffs losetup flock; do
  command -v "$tool" > /dev/null || { echo "formatter_report_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="report.json checker"

# make SPEC KEYS: an image made by the formatter from a key script that ends the program.
make_image() {
  "$FORMATTER" --screen none --unit "$1" --keys "$2" --dump-screen dump < /dev/null > out 2> err ||
    fail "formatter --unit $1 --keys '$2' gave status $?"
}

sf_keys='Enter S Enter "FLOPPY" Enter Enter Esc'
at_keys='Enter A Enter "8" Enter "SYSTEM" Enter Down Enter A Enter "DATA" Enter Esc Enter Esc Esc Enter'
nsr_keys='Enter N Enter 5 Enter "FIRST" Enter Down Down Down Enter 3 Enter "SECOND" Enter Esc Enter Enter Esc Enter'

# report ARGS...: the JSON report of ARGS in report.json (status 0 wanted), stderr in err.
report() {
  "$FORMATTER" --report --json "$@" > report.json 2> err || fail "formatter --report --json $* gave status $?"
  python3 -m json.tool report.json > /dev/null || fail "the report of $* is not JSON"
}

# field EXPR: a Python expression over the report's first unit `u` (and `v`, its volumes).
field() {
  python3 -c "import json,sys; u=json.load(open('report.json'))['units'][0]; v=u['volumes']; print($1)"
}

# The volumes of the report, one "partition start blocks type" line each.
report_volumes() {
  field "'\n'.join('%s %d %d %s' % (x['partition'], x['start'], x['blocks'], x['type']) for x in v)"
}

# check_fat IMAGE BLOCK INDEX: the report's FAT figures of volume INDEX against the checkers
# of the volume at the byte offset the report gives: minfo (sector and cluster size, label,
# serial, size), mdir (bytes free) and fsck.fat on a copy (clusters in all and in use).
check_fat() {
  local image=$1 block=$2 i=$3
  local start offset blocks label fat cluster clusters free serial
  read -r start offset blocks label fat cluster clusters free serial < <(field \
    "' '.join(str(v[$i][k]) for k in ('start','offset','blocks','label','fatType','clusterBytes','clusters','freeClusters','serial'))")
  [ "$offset" = $((start * block)) ] || fail "$image@$start: offset $offset, not $start blocks of $block bytes"
  local at="$image@@$offset"
  minfo -i "$at" :: > checker 2>&1 || fail "minfo refused the volume at $start of $image"
  grep -q "^sector size: $block bytes$" checker || fail "$image@$start: minfo's sector size is not $block"
  local spc
  spc=$(sed -n 's/^cluster size: \([0-9]*\) sectors$/\1/p' checker)
  [ $((spc * block)) = "$cluster" ] || fail "$image@$start: cluster of $cluster bytes, minfo $spc sectors"
  grep -q "^disk label=\"$label *\"$" checker || fail "$image@$start: label $label, minfo $(grep 'disk label' checker)"
  grep -q "^disk type=\"$fat *\"$" checker || fail "$image@$start: $fat, minfo $(grep 'disk type' checker)"
  grep -q "^serial number: ${serial/-/}$" checker || fail "$image@$start: serial $serial, minfo $(grep serial checker)"
  local size
  size=$(sed -n 's/^small size: \([0-9]*\) sectors$/\1/p; s/^big size: \([0-9]*\) sectors$/\1/p' checker | grep -v '^0$')
  [ "$size" = "$blocks" ] || fail "$image@$start: $blocks blocks, minfo $size"
  local bytes
  bytes=$(mdir -i "$at" :: | sed -n 's/^ *\([0-9 ]*\) bytes free$/\1/p' | tr -d ' ')
  [ "$bytes" = $((free * cluster)) ] || fail "$image@$start: $free free clusters, mdir $bytes bytes free"
  dd if="$image" of=volume bs="$block" skip="$start" count="$blocks" conv=sparse status=none
  fsck.fat -n -v volume > checker 2>&1 || fail "fsck.fat refused the volume at $start of $image"
  rm -f volume
  local used total
  read -r used total < <(sed -n 's/^volume: [0-9]* files, \([0-9]*\)\/\([0-9]*\) clusters$/\1 \2/p' checker)
  [ "$total" = "$clusters" ] || fail "$image@$start: $clusters clusters, fsck.fat $total"
  [ $((total - used)) = "$free" ] || fail "$image@$start: $free free clusters, fsck.fat $((total - used))"
}

# sfdisk's view of an AT image, "number start size type" per partition; at blocks longer
# than 512 bytes through a read-only loop device of that sector size.
sfdisk_volumes() {
  local image=$1 block=$2 dump
  if [ "$block" = 512 ]; then
    dump=$(sfdisk --dump "$image")
  else
    local loop
    loop=$(losetup -b "$block" -f --show -r "$image") || fail "losetup -b $block on $image"
    dump=$(sfdisk --dump "$loop") || { losetup -d "$loop"; fail "sfdisk cannot read $image"; }
    losetup -d "$loop"
  fi
  echo "$dump" | sed -nE 's/^[^ ]*[^0-9]([0-9]+) : start= *([0-9]+), size= *([0-9]+), type=([0-9a-f]+).*/\1 \2 \3 \4/p' |
    while read -r number start size type; do
      [ "$type" = 5 ] || echo "$number $start $size $((16#$type))"
    done
}

# udfinfo's partition spaces of an NSR image, "start blocks" each (it lists two at most).
udf_spaces() {
  udfinfo --blocksize="$2" "$1" > checker 2>&1 || fail "udfinfo refused $1"
  sed -n 's/^start=\([0-9]*\), blocks=\([0-9]*\), type=PSPACE$/\1 \2/p' checker
}

seq 1 20000 > data.txt
seq 1 10 > small.txt  # one cluster
# The block length table: each made image opened without block= is served at its own
# length, and the start-up line names the sign that said it.
for block in 512 1024 2048; do
  blocks=$((32 * 1024 * 1024 / block))
  make_image "path=sf$block.img,block=$block,blocks=$blocks" "$sf_keys"
  make_image "path=at$block.img,block=$block,blocks=$blocks" "$at_keys"
  make_image "path=nsr$block.img,block=$block,blocks=$blocks" "$nsr_keys"
  # Something on the volumes, so that free clusters are counted and not assumed.
  mcopy -i "sf$block.img" data.txt ::DATA.TXT
  part5=$(sfdisk_volumes "at$block.img" "$block" | awk '$1 == 5 { print $2 }')
  mcopy -i "at$block.img@@$((part5 * block))" data.txt ::DATA.TXT
  mcopy -i "nsr$block.img@@$((512 * block))" data.txt ::DATA.TXT
  # Free and used clusters in turn on a FAT12 volume, whose entries share bytes.
  part1="at$block.img@@$((32 * block))"
  for n in 1 2 3 4 5 6 7; do mcopy -i "$part1" small.txt "::ONE$n"; done
  for n in 2 4 6; do mdel -i "$part1" "::ONE$n"; done
done
sha256sum ./*.img > hashes

for block in 512 1024 2048; do
  for kind in sf at nsr; do
    case $kind in
      sf) sign="its boot sector" ;;
      at) sign="its first partition's boot sector" ;;
      nsr) sign="its NSR anchor at block 256" ;;
    esac
    report "$kind$block.img"
    [ "$(field "u['blockLength']")" = "$block" ] || fail "$kind$block.img is served as $(field "u['blockLength']")-byte blocks"
    grep -qxF "MO unit D: $kind$block.img served as $block-byte blocks, as $sign says" err ||
      fail "$kind$block.img: the start-up line does not name $sign"
    [ "$(field "u['blocks']")" = $((32 * 1024 * 1024 / block)) ] || fail "$kind$block.img: block count $(field "u['blocks']")"
  done
done
# The menu is served the same way: an image made at 512-byte blocks and opened by its name
# alone carries the mark of its format.
status=0
"$FORMATTER" --screen none --keys Enter --dump-screen dump at512.img > out 2> err || status=$?
[ "$status" = 3 ] || fail "the menu run stopped with status $status"
grep -qF "║       * A AT HDD Type                ║" dump || fail "the menu does not mark at512.img as AT"
grep -qxF "MO unit D: at512.img served as 512-byte blocks, as its first partition's boot sector says" err ||
  fail "the menu run has no start-up line: $(cat err)"
# A blank image keeps the default, and says nothing of it; a block= the bytes contradict is
# kept, with a line saying what they say.
truncate -s 8M blank.img
report blank.img
[ "$(field "u['blockLength']") $(field "u['format']") $(field "len(v)")" = "2048 none 0" ] ||
  fail "the blank image: $(cat report.json)"
grep -q "served as" err && fail "the blank image gets a start-up line: $(cat err)"
for image in sf512.img at1024.img nsr512.img; do
  report --unit "path=$image,block=2048"
  [ "$(field "u['blockLength']")" = 2048 ] || fail "block=2048 on $image is not kept"
  grep -q "^MO unit D: $image served as 2048-byte blocks as block= says, although its .* says [0-9]*$" err ||
    fail "no warning for block=2048 on $image: $(cat err)"
done
# Another tool's volume says its length too, and its figures are read alike: mkfs.fat with
# 1024-byte sectors over a whole image.
truncate -s 16M mkfs1024.img
# (-g 1/25: on mkfs.fat's default geometry for 1024-byte sectors minfo fails an assertion of
# its own.)
mkfs.fat -S 1024 -g 1/25 -n OTHERTOOL mkfs1024.img > /dev/null
mcopy -i mkfs1024.img data.txt ::DATA.TXT
sha256sum mkfs1024.img >> hashes
report mkfs1024.img
[ "$(field "u['blockLength']") $(field "u['format']")" = "1024 super-floppy" ] || fail "mkfs1024.img: $(cat report.json)"
check_fat mkfs1024.img 1024 0
# A FAT32 volume of mkfs.fat, whose fields stand further on in its boot sector.
truncate -s 64M fat32.img
mkfs.fat -F 32 -s 1 -n BIGONE fat32.img > /dev/null
mcopy -i fat32.img data.txt ::DATA.TXT
sha256sum fat32.img >> hashes
report fat32.img
[ "$(field "u['blockLength']") $(field "v[0]['fatType']") $(field "v[0]['label']")" = "512 FAT32 BIGONE" ] ||
  fail "fat32.img: $(cat report.json)"
check_fat fat32.img 512 0
# Signs that disagree leave the default, and the line says what each sign says: a FAT boot
# sector of 512-byte sectors written over an NSR volume of 2048-byte blocks (mkfs.fat writes
# its first sectors only, so the anchor at block 256 stays).
cp nsr2048.img mixed.img
mkfs.fat -S 512 -s 8 mixed.img > /dev/null
report mixed.img
[ "$(field "u['blockLength']")" = 2048 ] || fail "mixed.img is served as $(field "u['blockLength']")-byte blocks"
grep -qxF "MO unit D: mixed.img served as 2048-byte blocks, since its boot sector says 512, its NSR anchor at block 256 says 2048 (block= chooses)" err ||
  fail "mixed.img: $(cat err)"

# The figures of each format against the checkers.
for block in 512 1024 2048; do
  report "sf$block.img"
  [ "$(field "u['format']") $(field "len(v)") $(field "v[0]['partition']")" = "super-floppy 1 None" ] ||
    fail "sf$block.img: $(cat report.json)"
  check_fat "sf$block.img" "$block" 0

  report "at$block.img"
  [ "$(field "u['format']")" = at ] || fail "at$block.img is not reported as AT"
  [ "$(report_volumes)" = "$(sfdisk_volumes "at$block.img" "$block")" ] ||
    fail "at$block.img: the report's partitions $(report_volumes | tr '\n' ';') differ from sfdisk's $(sfdisk_volumes "at$block.img" "$block" | tr '\n' ';')"
  [ "$(field "v[0]['label']") $(field "v[1]['label']")" = "SYSTEM DATA" ] || fail "at$block.img: labels"
  check_fat "at$block.img" "$block" 0
  check_fat "at$block.img" "$block" 1

  report "nsr$block.img"
  [ "$(field "u['format']")" = nsr ] || fail "nsr$block.img is not reported as NSR"
  [ "$(field "'\n'.join('%d %d' % (x['start'], x['blocks']) for x in v)")" = "$(udf_spaces "nsr$block.img" "$block")" ] ||
    fail "nsr$block.img: the report's partitions differ from udfinfo's: $(cat checker)"
  [ "$(field "' '.join('%s:%s' % (x['partition'], x['label']) for x in v)")" = "0:FIRST 3:SECOND" ] ||
    fail "nsr$block.img: partition numbers and labels"
  check_fat "nsr$block.img" "$block" 0
  check_fat "nsr$block.img" "$block" 1
done

# The text report's offset column is where another tool finds each volume: mdir at that byte
# offset names the volume the row names. The table holds a volume past 4 GiB (its offset no
# longer fits 32 bits) and volumes of the three block lengths.
"$FORMATTER" --format at --partition 1000 --partition 1000 --partition 1000 --partition 1000 --partition 1000 \
  --partition 1000:far --unit path=far.img,blocks=3100000,block=2048 > out 2> err || fail "far.img: $(cat err)"
for image in far.img at512.img at1024.img nsr2048.img; do
  "$FORMATTER" --report "$image" > text 2> err || fail "formatter --report $image: $(cat err)"
  awk '$1 == "part" { on = 1; next } on { print $4, $7 }' text > "rows.$image"
  [ -s "rows.$image" ] || fail "the text report of $image shows no volume: $(cat text)"
  while read -r offset label; do
    mdir -i "$image@@$offset" :: > checker 2>&1 || fail "$image: mdir finds no volume at offset $offset"
    if [ "$label" = - ]; then label_line="has no label"; else label_line="is $label"; fi
    grep -q "^ Volume in drive : $label_line *$" checker || fail "$image@@$offset: not $label: $(head -n 1 checker)"
  done < "rows.$image"
done
[ "$(awk '$2 == "FAR" && $1 > 4294967296 { print "past" }' rows.far.img)" = past ] ||
  fail "far.img's last volume does not lie past 4 GiB: $(cat rows.far.img)"
rm -f far.img

# The JSON's shape, once: every key of a unit and of a volume, of the documented kinds.
report at512.img blank.img
python3 - <<'EOF' || fail "the report's JSON has not its documented shape"
import json
doc = json.load(open("report.json"))
assert list(doc) == ["units"] and len(doc["units"]) == 2
unit_keys = ["drive", "path", "blockLength", "blocks", "megabytes", "format", "problem", "layout", "defects",
             "volumes", "signatures", "partitionTable"]
volume_keys = ["partition", "type", "start", "offset", "blocks", "megabytes", "label", "fatType", "clusterBytes",
               "clusters", "freeClusters", "freeBytes", "serial", "problem"]
signature_keys = ["type", "usage", "offset", "length", "label", "uuid"]
table_keys = ["type", "id", "sectorSize", "partitions"]
partition_keys = ["number", "start", "size", "type", "uuid", "name", "bootable"]
for u in doc["units"]:
    assert list(u) == unit_keys, list(u)
    for s in u["signatures"]:
        assert list(s) == signature_keys and isinstance(s["offset"], int), s
    t = u["partitionTable"]
    assert t is None or (list(t) == table_keys and all(list(p) == partition_keys for p in t["partitions"])), t
    assert u["defects"] is None, "an image is no drive: no defect lists"
    assert u["format"] in ("none", "super-floppy", "at", "nsr", "foreign", "unreadable")
    assert isinstance(u["layout"], str) and u["layout"].startswith("[") and u["layout"].endswith("]")
    for v in u["volumes"]:
        assert list(v) == volume_keys, list(v)
        assert all(isinstance(v[k], int) for k in ("partition", "type", "start", "offset", "blocks", "clusters", "freeClusters"))
        assert v["problem"] is None and v["freeBytes"] == v["freeClusters"] * v["clusterBytes"]
at, blank = doc["units"]
assert (at["drive"], blank["drive"]) == ("D:", "E:")
assert [s["type"] for s in at["signatures"]] == ["dos"] and at["partitionTable"]["type"] == "dos", at
assert blank["signatures"] == [] and blank["partitionTable"] is None, blank
assert at["layout"].startswith("[P1=") and "|P5=" in at["layout"], at["layout"]
assert blank["layout"] == "[free" + "." * 56 + "]", blank["layout"]
EOF

# Foreign layouts: what the readers refused, in one line.
truncate -s 32M linux.img
printf 'label: dos\n,16M,83\n' | sfdisk -q linux.img
truncate -s 32M gpt.img
printf 'label: gpt\n,8M\n' | sfdisk -q gpt.img
truncate -s 32M udf.img
mkudffs -b 2048 --media-type=hd udf.img > /dev/null
sha256sum linux.img gpt.img udf.img >> hashes
report linux.img
[ "$(field "u['format']")" = foreign ] && field "u['problem']" | grep -q "type 0x83 partition" ||
  fail "the Linux partition table: $(cat report.json)"
report gpt.img
[ "$(field "u['format']")" = foreign ] && field "u['problem']" | grep -q "GPT" || fail "the GPT: $(cat report.json)"
report udf.img
[ "$(field "u['format']")" = foreign ] && field "u['problem']" | grep -q 'volume recognition sequence ("BEA01")' ||
  fail "the UDF volume: $(cat report.json)"

# A medium that cannot be read is reported so, and the run says it by its status.
status=0
"$FORMATTER" --report --json --unit path=sf512.img,read-error=0 sf1024.img > report.json 2> err || status=$?
[ "$status" = 1 ] || fail "a report with an unreadable medium exits $status"
[ "$(field "u['format']")" = unreadable ] || fail "a read error on block 0: $(cat report.json)"
python3 -c "import json; assert json.load(open('report.json'))['units'][1]['format'] == 'super-floppy'" ||
  fail "the medium after the unreadable one is not reported"
# A FAT that cannot be read leaves its volume without figures, and says why.
status=0
fat5=$(($(sfdisk_volumes at512.img 512 | awk '$1 == 5 { print $2 }') + 1))
"$FORMATTER" --report --json --unit "path=at512.img,read-error=$fat5" > report.json 2> err || status=$?
[ "$status" = 1 ] || fail "a report with an unreadable FAT exits $status"
[ "$(field "v[0]['fatType']") $(field "v[1]['fatType']")" = "FAT12 None" ] && field "v[1]['problem']" | grep -qx "its FAT cannot be read" ||
  fail "a read error in the FAT of partition 5: $(cat report.json)"

# A file name that is no UTF-8 (one made in another encoding) still gives a JSON document,
# with U+FFFD for each byte that is no character; a UTF-8 name stands as it is.
cp sf512.img "$(printf 'caf\351.img')"
cp sf512.img "$(printf 'caf\303\251.img')"
report "$(printf 'caf\351.img')" "$(printf 'caf\303\251.img')"
python3 -c "
import json
paths = [u['path'] for u in json.load(open('report.json', encoding='utf-8'))['units']]
assert paths == ['caf\ufffd.img', 'caf\u00e9.img'], paths" || fail "the paths of the report: $(cat report.json)"

# A report only reads: every image is as it was, a missing one is refused and not made, and
# one that blocks= would extend is refused and left as long as it was.
sha256sum -c --quiet hashes || fail "a report changed an image"
for spec in missing.img "--unit path=missing.img,blocks=1000"; do
  status=0
  # shellcheck disable=SC2086
  "$FORMATTER" --report $spec > out 2> err || status=$?
  [ "$status" = 2 ] || fail "a report of a missing image ($spec) exits $status"
  [ -e missing.img ] && fail "a report made missing.img"
  grep -q "missing.img: no such image" err || fail "the refusal of missing.img: $(cat err)"
done
status=0
"$FORMATTER" --report --unit path=blank.img,blocks=999999 > out 2> err || status=$?
[ "$status" = 2 ] && [ "$(stat -c %s blank.img)" = $((8 * 1024 * 1024)) ] || fail "blocks= beyond blank.img: $status, $(cat err)"
# Readers share an image, a writer does not: a report goes on beside another reader's lock
# and is refused beside a writer's.
flock -s sf512.img "$FORMATTER" --report sf512.img > out 2> err || fail "a report beside a shared lock: $(cat err)"
status=0
flock -x sf512.img "$FORMATTER" --report sf512.img > out 2> err || status=$?
[ "$status" = 2 ] && grep -q "in use by another program" err || fail "a report beside a writer's lock: $status, $(cat err)"
for options in "--json sf512.img" "--report" "--report --keys Enter sf512.img" "--report --no-driver sf512.img"; do
  status=0
  # shellcheck disable=SC2086
  "$FORMATTER" $options > out 2> err || status=$?
  [ "$status" = 2 ] || fail "formatter $options exits $status"
done

# The README's example: its commands run as they stand, with the program under test first on
# the search path and the new directory they make inside this test's; the report equals its
# block but for the serials, which come from the clock.
readme=$src/README.md
awk '/^## A report of what a medium holds/ { on = 1; next } on && /^## / { exit } on' "$readme" > section
[ -s section ] || fail "README.md has no section '## A report of what a medium holds'"
awk '/^    / { print substr($0, 5); seen = 1; next } seen { exit }' section > example.sh
grep -qx 'cd "$(mktemp -d)"' example.sh || fail "the README's example does not start in a new directory"
grep -q -- "^formatter --report disk.img" example.sh || fail "the README's example runs no report"
awk '/^```/ { n++; next } n == 1 { print }' section > expected
mkdir readme.tmp
PATH="$(dirname "$FORMATTER"):$PATH" TMPDIR=$work/readme.tmp bash -euo pipefail example.sh > shown 2> err ||
  fail "the README's example failed"
made=$(echo "$work"/readme.tmp/tmp.*)
[ -f "$made/disk.img" ] || fail "the README's example made no disk.img in a directory of its own"
serials='s/[0-9A-F]\{4\}-[0-9A-F]\{4\}$/XXXX-XXXX/'
diff <(sed "$serials" expected) <(sed "$serials" shown) > checker || fail "the report differs from the README's"
# Its lines for other tools: the mdir line, at the offset the report printed, lists the volume
# labelled DATA (the mount line needs root and the kernel's vfat, and is not run here).
awk '/^```/ { fenced = !fenced; next } fenced { next }
     /^    / { if (!group) count++; group = 1; if (count == 2) print substr($0, 5); next } { group = 0 }' section > tools.sh
grep -q '^mdir -i disk.img@@[0-9]* ::$' tools.sh || fail "the section shows no mdir line for a volume: $(cat tools.sh)"
offset=$(sed -n 's/^mdir -i disk.img@@\([0-9]*\) ::$/\1/p' tools.sh)
grep -q "^ *5 .* $offset .* DATA " shown || fail "the mdir line's offset $offset is not the report's for DATA"
(cd "$made" && bash -euo pipefail <(grep '^mdir ' "$work/tools.sh")) > checker 2>&1 || fail "the README's mdir line failed: $(cat checker)"
grep -q "^ Volume in drive : is DATA *$" checker || fail "the README's mdir line does not list DATA: $(cat checker)"
echo "formatter_report_test: passed"
