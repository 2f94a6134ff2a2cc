#!/usr/bin/env bash
# The real formatter without a terminal: a key script drives it, the dumped page shows
# where it stood, and the exit statuses and messages of bad options and refusals.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"

# run EXPECTED-STATUS ARGS...: the formatter with no terminal, stderr kept in err.
run() {
  local expected=$1 status=0
  shift
  "$FORMATTER" "$@" < /dev/null > out 2> err || status=$?
  [ "$status" = "$expected" ] || fail "formatter $* gave status $status, not $expected"
}

row() { sed -n "$(($1 + 1))p" dump; }

shade=$(printf '\xe2\x96\x92%.0s' $(seq 80))

# The script runs out at the unit list after a pass through the format-type menu: status
# 3, and the dump is the page as it stood then.
run 3 --screen none --unit "path=a.img,blocks=64,name=TEST UNIT" --keys "Enter Esc" --dump-screen dump
[ "$(wc -l < dump)" = 25 ] || fail "the dump is not 25 lines"
while IFS= read -r text; do
  [ "${#text}" = 80 ] || fail "a dump line is not 80 glyphs: $text"
done < dump
[ "$(row 0)" = "$shade" ] || fail "row 0 of the dump is not the shade"
row 2 | grep -qF "║                  Magneto-optical Disk Formatter   Ver2.03      ║" || fail "no title in the dump"
row 11 | grep -qF "║                        Select a Drive Unit                         ║" || fail "no unit list in the dump"
row 13 | grep -qF "HA#0 - SCSI ID 5:  TEST UNIT" || fail "the unit is not listed"
grep -q "a.img" err || fail "the served image is not named on stderr"

# The same script from a file, with a normal quit at the list: status 0, and the dump is
# the screen as the program left it, the list closed.
printf 'Enter\n"2"\nEsc\n' > keys.txt
run 0 --screen none --unit path=a.img,blocks=64 --keys @keys.txt --dump-screen dump
row 2 | grep -qF "Magneto-optical Disk Formatter   Ver2.03" || fail "no title in the quit dump"
[ "$(row 11)" = "$shade" ] || fail "the unit list is still in the quit dump"

# DOS 4.01: status 1; the dump is the screen after message 18 was closed.
run 1 --screen none --dos-version 4.01 --keys Enter --dump-screen dump
row 2 | grep -qF "Magneto-optical Disk Formatter   Ver2.03" || fail "no title after message 18"
[ "$(row 11)" = "$shade" ] || fail "message 18 is still in the dump"

# No driver: message 4 shown while the program waits, then status 1.
run 3 --screen none --no-driver --dump-screen dump
row 11 | grep -qF "Not found the corect Device Driver." || fail "message 4 not in the dump"

# Bad options: one line naming the fault, the usage, status 2, nothing served.
for args in "--frobnicate" "--screen=tty" "--dos-version=five" "--keys Return" "--unit kind=ide" "--boot-drive 7"; do
  # shellcheck disable=SC2086
  run 2 $args --screen none
  [ "$(head -n 1 err | grep -c '^formatter: ')" = 1 ] || fail "$args: no one-line fault first"
  sed -n 2p err | grep -q '^usage: formatter' || fail "$args: no usage after the fault"
done

# An image that cannot be opened: named with the reason, status 2, before any screen;
# the screen dump asked for is not left behind by the run that did not start.
run 2 --screen none --unit path=$work/no-such-dir/x.img --dump-screen refused.dump
grep -q "no-such-dir/x.img" err || fail "the image is not named"
[ ! -e refused.dump ] || fail "a run refused at start left a screen dump"

# A unit on Z: is one the formatter never asks for: refused at start, not shown later as
# a missing driver; the refusal and --help both say A to Y.
run 2 --screen none --unit path=z.img,blocks=64,letters=Z
grep -q '^formatter: bad unit key "letters=Z": .* within A to Y$' err || fail "the unit on Z: is not refused"
[ ! -e z.img ] || fail "a refused start created z.img"
"$FORMATTER" --help > help.txt
grep -q "letters=D|D-F .*A to Y" help.txt || fail "--help does not give letters as A to Y"
grep -q "^  fixed\[=1\] .*neither removable nor optical" help.txt || fail "--help does not list fixed="

# A word given by mistake (--keys Enter Esc, the quotes forgotten) is no image: refused at
# start with one line naming it and saying how to make one, status 2, nothing created.
run 2 --screen none --keys Enter Esc
[ "$(wc -l < err)" = 1 ] || fail "the stray word is not refused in one line"
grep -q "^formatter: Esc: no such image; give its size to make it a new medium: --unit path=Esc,blocks=N" err ||
  fail "the stray word is not named with the way to make an image"
[ ! -e Esc ] || fail "the stray word became an image"

# An image that blocks= makes larger is extended at the first write (here the low-level
# format's), and the end of the run says so; a run that writes nothing leaves it as it was.
truncate -s $((1000 * 2048)) grown.img
run 3 --screen none --unit path=grown.img,blocks=4000 --keys Enter
grep -qx "MO unit D: served from grown.img (4000 blocks of 2048 bytes, left at 1000 blocks, as nothing was written)" err ||
  fail "the extension left undone is not said"
[ "$(stat -c %s grown.img)" = $((1000 * 2048)) ] || fail "grown.img grew with nothing written"
run 3 --screen none --unit path=grown.img,blocks=4000,format-seconds=0 --keys "Enter 1 Enter Enter Esc"
grep -qx "MO unit D: served from grown.img (4000 blocks of 2048 bytes, extended from 1000 to 4000 blocks)" err ||
  fail "the extension is not said"
[ "$(stat -c %s grown.img)" = $((4000 * 2048)) ] || fail "grown.img is not 4000 blocks long"

# An empty file is no 640 MB medium: without blocks= it is refused and stays empty; with
# blocks= it is a medium of that size.
: > empty.img
run 2 --screen none empty.img
grep -q "^formatter: empty.img: the image is empty; give its size" err || fail "the empty image is not refused"
[ "$(stat -c %s empty.img)" = 0 ] || fail "the refused empty image changed size"
run 3 --screen none --unit path=empty.img,blocks=64,format-seconds=0 --keys "Enter 1 Enter Enter Esc"
grep -qx "MO unit D: served from empty.img (64 blocks of 2048 bytes, extended from 0 to 64 blocks)" err ||
  fail "the empty image given its size is not served at that size"
[ "$(stat -c %s empty.img)" = $((64 * 2048)) ] || fail "empty.img is not 64 blocks long"

# A unit of 4096-byte blocks is served, so the formatter's own refusal is what shows:
# message 20 for a type 1 medium; a type 0x81 medium is taken for a low-level format
# (message 26, then the question naming its drive).
run 3 --screen none --unit path=big.img,blocks=64,block=4096 --keys Enter --dump-screen dump
row 11 | grep -qF "The block length is not 512 or 1024 or 2048 bytes." || fail "no message 20 for a 4096-byte unit"
row 12 | grep -qF "Cannot treat the disk." || fail "message 20's second line"
run 3 --screen none --unit path=big.img,blocks=64,block=4096,type=0x81 --keys "Enter Enter" --dump-screen dump
row 11 | grep -qF "About to low level format disk in drive D:" || fail "the 0x81 medium of 4096-byte blocks is not taken"

# With no unit at all, the default MO.IMG is made as a 640 MB medium, and said so.
mkdir default
(cd default && run 3 --screen none --keys Enter)
grep -qx "MO unit D: served from MO.IMG (310352 blocks of 2048 bytes, created)" default/err ||
  fail "the default image is not said to be created"
[ "$(stat -c %s default/MO.IMG)" = $((310352 * 2048)) ] || fail "the default MO.IMG is not 640 MB"

# A screen dump that cannot be written is refused at start with status 2, not found out
# after the run (which would end with the 1 of message 4).
run 2 --screen none --no-driver --keys Enter --dump-screen "$work/no-such-dir/dump"
grep -q "no-such-dir/dump" err || fail "the unwritable dump is not named"

# No terminal for the terminal screen: a clear message naming the way out, status 2, and
# no image created for the run that did not start (neither one given nor the default).
run 2 --unit path=fresh.img,blocks=64
grep -q "no terminal" err || fail "no message about the missing terminal"
grep -qF -- "--screen none" err || fail "the message does not name --screen none"
[ ! -e fresh.img ] || fail "an image was created for a run refused for want of a terminal"
mkdir empty
(cd empty && run 2)
[ ! -e empty/MO.IMG ] || fail "the default image was created for a run refused for want of a terminal"

run 0 --version
[ "$(cat out)" = "formatter 2.03" ] || fail "--version says $(cat out)"
run 0 --help
grep -q "^usage: formatter" out || fail "--help shows no usage"
grep -q -- "--dump-screen FILE" out || fail "--help does not describe --dump-screen"

echo "formatter headless checks passed"
