#!/usr/bin/env bash
# formatter --check on images the formatter and mkfs.fat make, with the stand-in's read
# faults: the exact ranges, where each lies (partition and structure, by what sfdisk --dump
# and minfo say of the layout), the marks on the picture, the lines on stderr, the exit
# statuses (0, 1, 2, 4), an image left as it was, and Ctrl-C ending with the figures so far.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
src=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
for tool in python3 sfdisk minfo mkfs.fat sha256sum; do
  command -v "$tool" > /dev/null || { echo "formatter_check_test: $tool is missing; skipped"; exit 0; }
done
# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="check.json out"

# check STATUS ARGS...: formatter --check --json ARGS, its JSON in check.json, stderr in err.
check() {
  local want=$1 status=0
  shift
  "$FORMATTER" --check --json "$@" > check.json 2> err || status=$?
  [ "$status" = "$want" ] || fail "formatter --check --json $* gave status $status, not $want"
  python3 -m json.tool check.json > /dev/null || fail "the check of $* is not JSON"
}

# An AT medium of 131072 blocks of 512 bytes, two partitions; a request carries 65535 blocks.
"$FORMATTER" --format at --partition 16:system --partition max:data --clock 2024-05-01T10:00:00 \
  --unit path=at.img,blocks=131072,block=512 > /dev/null 2>&1 || fail "the AT image was not made"
sum=$(sha256sum < at.img)
p1=$(sfdisk --dump at.img | sed -n 's/^at.img1 : start= *\([0-9]*\),.*/\1/p')
p5=$(sfdisk --dump at.img | sed -n 's/^at.img5 : start= *\([0-9]*\),.*/\1/p')
[ -n "$p1" ] && [ -n "$p5" ] || fail "sfdisk finds no partitions 1 and 5: $(sfdisk --dump at.img)"
# minfo's figures of a volume: reserved sectors, FAT length, FAT count, root entries, cluster.
minfo_geometry() {
  python3 -c '
import re, sys
t = sys.stdin.read()
f = lambda k: int(re.search(k, t).group(1))
print(f(r"reserved \(boot\) sectors: (\d+)"), f(r"sectors per fat: (\d+)"), f(r"\nfats: (\d+)"),
      f(r"max available root directory slots: (\d+)"), f(r"cluster size: (\d+) sectors"))'
}
geometry() { minfo -i "at.img@@$(($1 * 512))" :: | minfo_geometry; }
read -r res1 fat1 nfat1 root1 spc1 <<< "$(geometry "$p1")"
read -r res5 fat5 nfat5 root5 spc5 <<< "$(geometry "$p5")"
# The blocks the faults hit: partition 1's boot sector, partition 5's second FAT's first
# block, a run across the first request boundary (65535) in partition 5's data, the last block.
boot1=$p1
fat2=$((p5 + res5 + fat5))
data5=$((p5 + res5 + nfat5 * fat5 + (root5 * 32 + 511) / 512))
[ "$data5" -lt 65530 ] || fail "partition 5's data starts past the request boundary: $data5"
faults="read-error=$boot1,read-error=$fat2,read-error=65530-65540,read-error=131071"
check 1 --unit "path=at.img,block=512,$faults"
[ "$(sha256sum < at.img)" = "$sum" ] || fail "the check changed the image"
python3 - "$p1" "$p5" "$fat2" "$data5" "$spc5" <<'PY' || fail "the ranges or their places are not as the layout says"
import json, sys
p1, p5, fat2, data5, spc5 = map(int, sys.argv[1:])
u = json.load(open("check.json"))["units"][0]
assert u["end"] == "done" and u["method"] == "verify" and u["format"] == "at", u
assert u["blocksChecked"] == 131072 and u["unreadableBlocks"] == 1 + 1 + 11 + 1, u
ranges = [(r["first"], r["last"]) for r in u["unreadable"]]
assert ranges == sorted([(p1, p1), (fat2, fat2), (65530, 65540), (131071, 131071)]), ranges
def places(first):
    return [(p["partition"], p["structure"], p["fat"], p["clusters"]) for r in u["unreadable"] if r["first"] == first
            for p in r["places"]]
assert places(p1) == [(1, "boot-sector", None, None)], places(p1)
assert places(fat2) == [(5, "fat", 2, None)], places(fat2)
c = lambda b: (b - data5) // spc5 + 2
assert places(65530) == [(5, "data-clusters", None, [c(65530), c(65540)])], places(65530)
assert places(131071)[0][0] == 5, places(131071)
assert all(r["dosError"] == 30 and r["sense"] is None for r in u["unreadable"])
# The picture: 60 columns, the last block in the last one, the first in the first. Every
# stretch of the layout has a column of its own, so the rest are shared in proportion to the
# blocks only roughly: the run at 65530 lies within two columns of its proportional place.
layout = u["layout"]
middle = 1 + 65530 * 60 // 131072
assert len(layout) == 62 and layout[1] == "X" and layout[60] == "X", layout
assert "X" in layout[middle - 2:middle + 3] and layout.count("X") == 4, layout
assert u["defects"] is None, u["defects"]
PY
python3 -c '
import json
u = json.load(open("check.json"))["units"][0]
keys = ["drive", "path", "blockLength", "blocks", "format", "layout", "defects", "method", "end", "problem",
        "blocksChecked", "unreadableBlocks", "unreadableRanges", "seconds", "bytesPerSecond", "unreadable",
        "rangesNotListed"]
assert list(u) == keys, list(u)
assert all(list(r) == ["first", "last", "blocks", "dosError", "sense", "places", "morePlaces"] for r in u["unreadable"])
assert all(list(p) == ["first", "last", "partition", "structure", "fat", "clusters", "descriptor"]
           for r in u["unreadable"] for p in r["places"])
' || fail "the check's JSON has not its documented shape"
! grep -q $'\r' err || fail "a bar was drawn on a stderr that is no terminal"
for line in "D: block $boot1 unreadable" "D: block $fat2 unreadable" "D: blocks 65530-65540 unreadable" \
            "D: block 131071 unreadable"; do
  grep -qx "$line" err || fail "no line \"$line\" on stderr"
done

# --read: the same ranges, the data read through the block requests.
cp check.json verified.json
check 1 --read --unit "path=at.img,block=512,$faults"
python3 -c '
import json
a, b = (json.load(open(f))["units"][0] for f in ("verified.json", "check.json"))
assert b["method"] == "read" and b["unreadable"] == a["unreadable"], (a, b)
' || fail "--read found other ranges: $(cat check.json)"

# The same as text: each range with its place; every block read, time and rate.
"$FORMATTER" --check --unit "path=at.img,block=512,$faults" > out 2> err && fail "the text check exited 0"
grep -Eq "^  131072 of 131072 blocks verified by the unit in [0-9]+\.[0-9]{2} s.*: 14 unreadable blocks in 4 ranges$" out ||
  fail "no figures line: $(cat out)"
grep -Eq "^    $fat2 +partition 5, FAT 2$" out || fail "the FAT block is not placed: $(cat out)"
grep -Eq "^    $boot1 +partition 1, boot sector$" out || fail "the boot sector is not placed: $(cat out)"
grep -Eq "^    65530-65540 +partition 5, data clusters [0-9]+-[0-9]+$" out || fail "the data run is not placed: $(cat out)"

# On a terminal (script gives the program one) the bar moves on stderr and is cleared away
# before each line.
if command -v script > /dev/null; then
  script -qec "'$FORMATTER' --check --unit 'path=at.img,block=512,read-error=70000' > out" /dev/null > tty.err 2>&1 ||
    true
  grep -aEq $'\rD: \[#{20}\] 131072 of 131072 blocks' tty.err || fail "no bar on the terminal: $(od -c tty.err | head -20)"
  grep -aq $'\r *\rD: block 70000 unreadable' tty.err || fail "the bar was not cleared before the line: $(od -c tty.err | head -20)"
fi

# A medium read through: exit 0. The clock stands still, so no rate is given.
"$FORMATTER" --check --clock 2024-05-01T10:00:00 --unit path=at.img,block=512 > out 2> err || fail "a good medium gave $?"
grep -qx "  131072 of 131072 blocks verified by the unit in 0.00 s: every block readable" out || fail "not all readable: $(cat out)"

# A Super Floppy of mkfs.fat: its root directory and its first FAT.
truncate -s 32M sf.img
mkfs.fat -a -F 16 -S 2048 -s 4 -R 1 -r 512 -f 2 sf.img > /dev/null
read -r res fat nfat root spc <<< "$(minfo -i sf.img :: | minfo_geometry)"
rootblock=$((res + nfat * fat))
# Detection reads blocks 0 and 1 (the first FAT's first block here): its second block.
check 1 --unit "path=sf.img,block=2048,read-error=$((res + 1)),read-error=$rootblock"
python3 - "$((res + 1))" "$rootblock" <<'PY' || fail "the Super Floppy's blocks are not placed: $(cat check.json)"
import json, sys
fat, root = map(int, sys.argv[1:])
u = json.load(open("check.json"))["units"][0]
p = {r["first"]: [(x["partition"], x["structure"], x["fat"]) for x in r["places"]] for r in u["unreadable"]}
assert u["format"] == "super-floppy", u["format"]
assert p == {fat: [(None, "fat", 1)], root: [(None, "root-directory", None)]}, p
PY

# An NSR medium: its reserve sequence, from 512 blocks before the end (the anchors and the
# main sequence the reader itself needs: without them there is no layout to place in).
"$FORMATTER" --format nsr --unit path=nsr.img,blocks=4096,block=2048 > /dev/null 2>&1 || fail "the NSR image was not made"
check 1 --unit path=nsr.img,block=2048,read-error=3584-3585
python3 -c '
import json
u = json.load(open("check.json"))["units"][0]
p = u["unreadable"][0]["places"]
assert u["format"] == "nsr" and [(x["structure"], x["descriptor"]) for x in p] == [("nsr-descriptors", "reserve descriptor sequence")], p
' || fail "the NSR descriptor is not placed: $(cat check.json)"

# Unusable: a unit that is not ready, one that stops answering mid-way; the other unit is
# still checked.
check 4 --unit path=at.img,block=512,not-ready --unit path=sf.img,block=2048
python3 -c '
import json
a, b = json.load(open("check.json"))["units"]
assert a["end"] == "unusable" and a["problem"] == "the unit is not ready", a
assert b["end"] == "done" and b["blocksChecked"] == 16384, b
' || fail "the not-ready unit: $(cat check.json)"
grep -qx "D: not checked: the unit is not ready" err || fail "no line for the unit not ready"
# Every request failing from the Nth on: the first N that lets the first run through (the
# layout is read before, with a number of requests of its own) stops the check after it.
truncate -s 64M blank.img
found=""
for n in $(seq 2 100); do
  status=0
  "$FORMATTER" --check --json --unit "path=blank.img,block=512,fail-request=$n+:21" > check.json 2> err || status=$?
  if grep -q '"blocksChecked": 65535,' check.json; then found=$n; break; fi
done
[ -n "$found" ] && [ "$status" = 4 ] || fail "no unit stopped answering after its first run (status $status)"
grep -q '"end": "no-answer",' check.json || fail "the unit that stopped answering: $(cat check.json)"
grep -qx "D: stopped after 65535 of 131072 blocks: the unit answers no request" err || fail "no stop line"

# Bad arguments.
for args in "--check" "--read at.img" "--check --format at at.img" "--check --report at.img" "--check --keys Enter at.img"; do
  status=0
  # shellcheck disable=SC2086
  "$FORMATTER" $args > out 2> err || status=$?
  [ "$status" = 2 ] || fail "formatter $args gave $status, not 2"
done
# A check never makes an image.
status=0
"$FORMATTER" --check --unit path=none.img,blocks=100 > out 2> err || status=$?
[ "$status" = 2 ] && [ ! -e none.img ] || fail "a check made an image or did not refuse it ($status)"

# Ctrl-C: a large sparse medium, stopped while it is read; the figures so far, then the
# signal's own status.
truncate -s 1T big.img
"$FORMATTER" --check --unit path=big.img,block=2048 > out 2> err &
pid=$!
sleep 0.5
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 130 ] || fail "Ctrl-C gave status $status, not 130"
grep -q "^  stopped: interrupted$" out || fail "no figures after Ctrl-C: $(cat out)"
checked=$(sed -n 's/^  \([0-9]*\) of 536870912 blocks.*/\1/p' out)
[ -n "$checked" ] && [ "$checked" -gt 0 ] && [ "$checked" -lt 536870912 ] || fail "no blocks read so far: $(cat out)"
grep -q "MO unit D: served from big.img" err || fail "the unit was not let go: $(cat err)"
# The README's example, on the AT image its report section makes with a key script: the
# check's stdout and stderr equal its two blocks, but for the time and rate.
awk '/^## A check of every block/ { on = 1; next } on && /^## / { exit } on' "$src/README.md" > section
[ -s section ] || fail "README.md has no section '## A check of every block'"
awk '/^```/ { fenced = !fenced; next } !fenced && /^    / { print substr($0, 5) }' section > example.sh
grep -q "^formatter --check " example.sh || fail "the README's example runs no check: $(cat example.sh)"
awk '/^```/ { n++; next } n == 1 { print }' section > expected.out
awk '/^```/ { n++; next } n == 3 { print }' section > expected.err
[ -s expected.out ] && [ -s expected.err ] || fail "the README's section has not its two output blocks"
mkdir readme && cd readme
"$FORMATTER" --unit path=disk.img,blocks=65536,block=512 --screen none \
  --keys 'Enter A Enter "8" Enter "SYSTEM" Enter Down Enter A Enter "DATA" Enter Esc Enter Esc Esc Enter' > /dev/null 2>&1 ||
  fail "the report section's image was not made"
PATH="$(dirname "$FORMATTER"):$PATH" bash -uo pipefail ../example.sh > ../shown.out 2> ../shown.err
cd ..
times='s/ in [0-9]*\.[0-9][0-9] s\(, [0-9.]* MB\/s\)\{0,1\}:/ in T s:/'
diff <(sed "$times" expected.out) <(sed "$times" shown.out) > checker || fail "the check differs from the README's: $(cat checker)"
diff expected.err shown.err > checker || fail "the check's stderr differs from the README's: $(cat checker)"
echo "ok: ranges, places, marks, exit statuses, read only, Ctrl-C, the README's example"
