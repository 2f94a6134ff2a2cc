#!/usr/bin/env bash
# Many units in one run: a report goes on past a unit that cannot be opened (it is one unit
# of the report, with its problem, and the run exits with the worst status), and more units
# than one host adapter has SCSI IDs for are served on a further adapter, for a report and a
# batch format alike.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in python3 mkfs.fat minfo; do
  command -v "$tool" > /dev/null || { echo "formatter_many_units_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="out"

truncate -s 4M one.img
mkfs.fat -n MANY one.img > /dev/null
images=()
for n in $(seq 1 15); do
  cp one.img "u$n.img"
  images+=("u$n.img")
done

# One bad unit among fifteen, by each kind of refusal: the other fourteen are reported, the
# bad one as a unit with its problem; the status is that of a unit that cannot be opened.
# A report never makes a medium, so its refusal of an empty image gives no hint to make one.
while IFS='|' read -r bad make problem; do
  eval "$make"
  for json in "" --json; do
    status=0
    "$FORMATTER" --report $json "${images[@]:0:7}" "$bad" "${images[@]:8}" > out 2> err || status=$?
    [ "$status" = 2 ] || fail "a report with $bad among fifteen $json exits $status"
    if [ -n "$json" ]; then
      python3 - "$bad" "$problem" <<'EOF' || fail "the JSON report with $bad: $(cat out)"
import json, sys
units = json.load(open("out"))["units"]
assert len(units) == 15, len(units)
for u in units:
    if u["path"] == sys.argv[1]:
        assert u["format"] == "unreadable" and sys.argv[2] in u["problem"], u
        assert u["drive"] == "K:", u
    else:
        assert u["format"] == "super-floppy" and u["volumes"][0]["label"] == "MANY", u
EOF
    else
      [ "$(grep -c ': Super Floppy$' out)" = 14 ] || fail "the text report with $bad: $(cat out)"
      grep -qF "  0 blocks of 0 bytes, 0 MB: unreadable: $problem" out || fail "the text report with $bad: $(cat out)"
    fi
    grep -q "give its size" out err && fail "a report of $bad hints at making a medium: $(cat err)"
  done
done <<'EOF'
empty.img|: > empty.img|the image is empty
missing.img|rm -f missing.img|no such image
EOF
[ -e missing.img ] && fail "a report made missing.img"

# Twenty units: more than the sixteen SCSI IDs of one host adapter.
for n in $(seq 16 20); do
  cp one.img "u$n.img"
  images+=("u$n.img")
done
"$FORMATTER" --report --json "${images[@]}" > out 2> err || fail "a report of twenty units exits $?"
python3 -c "
import json
units = json.load(open('out'))['units']
assert [u['drive'] for u in units] == ['%c:' % c for c in 'DEFGHIJKLMNOPQRSTUVW'], units
assert all(u['format'] == 'super-floppy' for u in units)" || fail "the report of twenty units: $(cat out)"
specs=()
for n in $(seq 1 18); do specs+=(--unit "path=new$n.img,blocks=8192,block=512"); done
"$FORMATTER" --format super-floppy --label NEW "${specs[@]}" > out 2> err || fail "a batch of eighteen units exits $?"
[ "$(grep -c '^[D-U]: Super Floppy, [0-9]* MB free$' out)" = 18 ] || fail "the batch of eighteen units: $(cat out)"
for n in $(seq 1 18); do
  minfo -i "new$n.img" :: | grep -q '^disk label="NEW  ' || fail "new$n.img holds no volume labelled NEW"
done
echo "formatter_many_units_test: passed"
