#!/bin/bash
# formatter --check against a real kernel SCSI stack: a Linux guest in QEMU whose scsi-hd
# fails reads of chosen sectors (QEMU's blkdebug driver), so that the drive answers READ
# with CHECK CONDITION as a worn medium would. The check finds exactly those blocks, names
# the drive's sense, places them in the Super Floppy that mkfs.fat made, and tells that the
# drive gives no defect lists; the report says the same of the defects.
set -euo pipefail
: "${FORMATTER:?}" "${SOURCE_DIR:?}" "${BUILD_DIR:?}"
. "$SOURCE_DIR/tests/support/headless.sh"
. "$SOURCE_DIR/tests/support/qemu_guest.sh"
trap 'guest_stop; rm -rf "$work"' EXIT
for tool in qemu-system-x86_64 socat busybox mkfs.fat minfo python3; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
if ! guest_kernel; then
  echo "SKIP: no kernel for the guest"
  exit 0
fi
fail_files="run/console"

# 3000 blocks of 2048 bytes; blkdebug counts 512-byte sectors: block 200 is sectors 800-803,
# the last block 2999 is 11996-11999.
truncate -s $((3000 * 2048)) mo.img
mkfs.fat -a -F 12 -S 2048 -s 1 -R 1 -r 512 -f 2 mo.img > /dev/null
for sector in 801 11999; do
  printf '[inject-error]\nevent = "read_aio"\nerrno = "5"\nsector = "%s"\nonce = "off"\n\n' "$sector"
done > blkdebug.conf

echo "F='$FORMATTER'" > guest.sh
cat >> guest.sh << 'EOF'
mo=$(guest_disk MO-WORN)
# run NAME ARGS...: one formatter run, its status, stdout and stderr between markers.
run() {
  name=$1; shift
  $F "$@" > /tmp/out 2> /tmp/err
  echo "=== $name status $?"
  cat /tmp/out
  echo "=== $name stderr"
  cat /tmp/err
  echo "=== end"
}
run verify --check --json --unit path=/dev/$mo
run read --check --read --json --unit path=/dev/$mo
run text --check --read --unit path=/dev/$mo
run report --report --unit path=/dev/$mo
EOF

# section NAME: what the guest printed for the run NAME (stdout, then stderr after its marker).
section() { tr -d "\r" < run/console | sed -n "/^=== $1 status/,/^=== end/p"; }
status_of() { section "$1" | sed -n '1s/.* status \([0-9]*\).*/\1/p'; }
json_of() { section "$1" | sed -n "2,/^=== $1 stderr/p" | sed '$d'; }
stderr_of() { section "$1" | sed -n "/^=== $1 stderr/,/^=== end/p" | sed '1d;$d'; }

guest_initramfs initrd.gz guest.sh "sd_mod sg virtio_scsi virtio_pci" "$FORMATTER"
guest_start "$work/run" initrd.gz -trace scsi_req_parsed \
  -device virtio-scsi-pci,id=hba \
  -drive "if=none,id=d0,file=blkdebug:$work/blkdebug.conf:$work/mo.img,format=raw" \
  -device scsi-hd,bus=hba.0,drive=d0,removable=on,logical_block_size=2048,physical_block_size=2048,vendor=KORVANE,product=MO-WORN,scsi-id=3 ||
  fail "the guest did not start"
status=$(guest_end 300) || fail "the guest did not end"
[ "$status" = 0 ] || fail "the guest script ended with $status"

# Read: exactly the two blocks, each failed READ named with the drive's sense, placed in the
# volume mkfs.fat made (minfo's figures), the defect lists not given.
[ "$(status_of read)" = 1 ] || fail "the read check ended with $(status_of read): $(section read)"
read -r res fat nfat root spc <<< "$(minfo -i mo.img :: | python3 -c '
import re, sys
t = sys.stdin.read()
f = lambda k: int(re.search(k, t).group(1))
print(f(r"reserved \(boot\) sectors: (\d+)"), f(r"sectors per fat: (\d+)"), f(r"\nfats: (\d+)"),
      f(r"max available root directory slots: (\d+)"), f(r"cluster size: (\d+) sectors"))')"
data=$((res + nfat * fat + root * 32 / 2048))
json_of read > read.json
python3 - "$data" "$spc" <<'PY' || fail "the read check's result: $(cat read.json)"
import json, sys
data, spc = map(int, sys.argv[1:])
u = json.load(open("read.json"))["units"][0]
assert u["method"] == "read" and u["end"] == "done" and u["format"] == "super-floppy", u
assert u["blocksChecked"] == 3000 and u["unreadableBlocks"] == 2, u
assert [(r["first"], r["last"]) for r in u["unreadable"]] == [(200, 200), (2999, 2999)], u["unreadable"]
cluster = (200 - data) // spc + 2
assert u["unreadable"][0]["places"][0]["clusters"] == [cluster, cluster], u["unreadable"][0]
assert u["defects"] == {"primary": None, "grown": None}, u["defects"]
assert all(r["sense"] and r["sense"].startswith("aborted command 0B/") for r in u["unreadable"]), u["unreadable"]
PY
stderr_of read | grep -Eq "^D: block 200 unreadable: aborted command 0B/00/06 \(7[0-3] " ||
  fail "the sense of block 200 is not named: $(stderr_of read)"
grep -q "^  defect lists: not given by the drive$" <<< "$(section text)" || fail "the text check: $(section text)"
grep -q "^  defect lists: not given by the drive$" <<< "$(section report)" || fail "the report: $(section report)"

# Verify: the runs went to the drive's VERIFY. QEMU's scsi-hd answers VERIFY with BYTCHK 0
# at once without reading its medium, so it finds nothing there: what --read is for.
json_of verify > verify.json
python3 -c '
import json
u = json.load(open("verify.json"))["units"][0]
assert u["method"] == "verify" and u["blocksChecked"] == 3000 and u["end"] == "done", u
' || fail "the verify check: $(cat verify.json)"
grep -Eq "target 3 lun 0 tag -?[0-9]+ command 47 " run/qemu.log || fail "the drive was sent no VERIFY(10)"
echo "ok: read errors of a real SCSI stack found, named, placed; VERIFY sent; no defect lists"
