#!/usr/bin/env bash
# The real formatter in a real terminal (tmux): the painted background, the title and
# message 18 under DOS 4.01 in their colours, message 4 without the driver, a key ending
# the program with the terminal given back, the 80x25 check at start and while running (keys
# typed while the terminal is too small are dropped), and Ctrl-C, Ctrl-\, SIGTERM and SIGHUP,
# after which the files served are named as after a normal quit.
set -euo pipefail
# Screen text is compared by character, not by byte.
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
[ -x "$FORMATTER" ] || { echo "no formatter program at $FORMATTER" >&2; exit 1; }

work=$(mktemp -d)
server="formatter-e2e-$$"
# shellcheck source=../support/tmux.sh
source "$(dirname "$0")/../support/tmux.sh"

shade=$(printf '\xe2\x96\x92%.0s' $(seq 80))

# Under DOS 4.01: message 18 over the shade and the title, a key ends it with status 1.
tmux_run old-dos 80 25 --dos-version 4.01
tmux_wait_stable old-dos "Different DOS version."
[ "$(tmux_line old-dos 0)" = "$shade" ] || tmux_fail "row 0 is not the shade"
[ "$(tmux_line old-dos 24)" = "$shade" ] || tmux_fail "row 24 is not the shade"
tmux_line old-dos 1 | grep -q '^▒▒▒▒▒▒▒╔═*╗▒▒▒▒▒▒▒$' || tmux_fail "no title frame at row 1"
[ "$(tmux_line old-dos 2)" = "▒▒▒▒▒▒▒║                  Magneto-optical Disk Formatter   Ver2.03      ║▒▒▒▒▒▒▒" ] ||
  tmux_fail "title line"
tmux_line old-dos 10 | grep -q '^▒\{22\}╔═\{33\}╗▒' || tmux_fail "no message box frame at row 10"
[ "$(tmux_cells 11 22 35)" = "║Different DOS version.           ║" ] || tmux_fail "message 18 first line"
tmux_line old-dos 12 | grep -qF "║More than DOS Ver5.0 is required.║" || tmux_fail "message 18 second line"
tmux_line old-dos 13 | grep -qF "║Push any Key, and Quit.          ║" || tmux_fail "message 18 third line"

tmux_capture old-dos -e
colours() { sed -n "$(($1 + 1))p" "$work/screen"; }
# The shade: light grey on green (0x27).
colours 0 | grep -qF $'\e[37m\e[42m' || tmux_fail "the shade is not light grey on green"
# The title window: black on light grey (0x70).
colours 2 | grep -qF $'\e[30m\e[47m' || tmux_fail "the title is not black on light grey"
# Message 18: yellow (bright brown) on red (0x4E), in 16 colours or as bold on 8.
message=$(colours 11)
case "$message" in
  *$'\e[93m\e[41m'* | *$'\e[1m'*$'\e[33m\e[41m'*) ;;
  *) tmux_fail "message 18 is not yellow on red" ;;
esac

tmux_keys old-dos Space
[ "$(tmux_wait_exit old-dos)" = 1 ] || tmux_fail "status after message 18 is not 1"
tmux_terminal_given_back old-dos

# Without the driver: message 4, the only four-line box, 53 wide.
tmux_run no-driver 80 25 --no-driver
tmux_wait_stable no-driver "Not found the corect Device Driver."
[ "$(tmux_cells 10 13 53)" = "╔═══════════════════════════════════════════════════╗" ] || tmux_fail "message 4 frame"
tmux_line no-driver 12 | grep -qF "║It is not probably loaded the KORVANE device driver║" || tmux_fail "message 4 second line"
tmux_line no-driver 14 | grep -qF "║Push any key and quit.                             ║" || tmux_fail "message 4 last line"
tmux_keys no-driver Escape
[ "$(tmux_wait_exit no-driver)" = 1 ] || tmux_fail "status after message 4 is not 1"
tmux_terminal_given_back no-driver

# A terminal made smaller while the program runs says so, and the page comes back whole
# once it is 80x25 again.
tmux_run shrunk 80 25 --no-driver
tmux_wait_stable shrunk "Not found the corect Device Driver."
tmux_resize shrunk 60 20
tmux_wait_stable shrunk "The terminal is 60x20; enlarge it to 80x25."
tmux_resize shrunk 80 25
tmux_wait_stable shrunk "Not found the corect Device Driver."
tmux_line shrunk 2 | grep -qF "Magneto-optical Disk Formatter   Ver2.03" || tmux_fail "the title is not back after the resize"
tmux_keys shrunk Escape
[ "$(tmux_wait_exit shrunk)" = 1 ] || tmux_fail "status after message 4 is not 1 after a resize"

# Keys typed while the notice stands answer nothing: Enter at the low-level question in a
# shrunk terminal leaves the medium as it was, and the question is back unchanged once the
# terminal is 80x25 again.
printf 'MARK' | dd of="$work/resize.img" bs=2048 seek=10 conv=notrunc status=none
truncate -s $((64 * 2048)) "$work/resize.img"
tmux_run resize 80 25 --unit "path=$work/resize.img,format-seconds=0"
tmux_wait_stable resize "Select a Drive Unit"
tmux_keys resize Enter
tmux_wait_stable resize "Select the Format Type to Make"
tmux_keys resize 1
tmux_wait_stable resize "About to low level format disk in drive D:"
cp "$work/screen" "$work/question"
tmux_resize resize 60 20
tmux_wait_stable resize "The terminal is 60x20; enlarge it to 80x25."
taken=$(tmux_reads resize)
tmux_keys resize Enter
tmux_wait_read resize "$taken"
tmux_resize resize 80 25
tmux_wait_stable resize "About to low level format disk in drive D:"
cmp -s "$work/screen" "$work/question" || tmux_fail "the question is not back as it was"
[ "$(dd if="$work/resize.img" bs=2048 skip=10 count=1 status=none | head -c 4)" = MARK ] ||
  tmux_fail "Enter typed under the notice erased the medium"
# The question still answers: Esc is Abort, back to the list; Esc there ends the program.
tmux_keys resize Escape
tmux_wait_stable resize "Select a Drive Unit"
tmux_keys resize Escape
[ "$(tmux_wait_exit resize)" = 0 ] || tmux_fail "status after the resize case is not 0"
[ "$(dd if="$work/resize.img" bs=2048 skip=10 count=1 status=none | head -c 4)" = MARK ] ||
  tmux_fail "the medium was erased"

# A terminal smaller than 80x25: a message and status 2, no image created for the run.
tmux_run small 60 20 --unit "path=$work/small.img,blocks=64"
[ "$(tmux_wait_exit small)" = 2 ] || tmux_fail "a 60x20 terminal did not give status 2"
grep -q "80x25" "$work/small/stderr" || tmux_fail "no message about the terminal size"
[ ! -e "$work/small.img" ] || tmux_fail "an image was created for a run refused for its terminal"
tmux_terminal_given_back small

# The same refusal sends nothing at all to the terminal (no screen switch, no cursor
# movement): everything the program wrote to it, recorded by script(1), is free of escapes.
script -q -c "stty rows 20 cols 60; TERM=xterm-256color '$FORMATTER' --no-driver" "$work/small/typescript" \
  < /dev/null > /dev/null 2>&1 || true
grep -q "80x25" "$work/small/typescript" || tmux_fail "script(1) did not record the size message"
if grep -q $'\e' "$work/small/typescript"; then tmux_fail "the refused run sent escape sequences to the terminal"; fi

# Ctrl-C at the unit list: the terminal is given back.
tmux_run interrupt 80 25 --unit "path=$work/interrupt.img,blocks=64"
tmux_wait_stable interrupt "Select a Drive Unit"
tmux_keys interrupt C-c
[ "$(tmux_wait_exit interrupt)" = 130 ] || tmux_fail "Ctrl-C did not end the program by SIGINT"
tmux_terminal_given_back interrupt
served() {
  grep -qx "MO unit D: served from $work/$2 (64 blocks of 2048 bytes, created)" "$work/$1/stderr" ||
    tmux_fail "$1 did not name the file it served: $(cat "$work/$1/stderr")"
}
served interrupt interrupt.img

# Ctrl-\ at the unit list (SIGQUIT, which the raw keyboard still delivers): the same.
tmux_run quit 80 25 --unit "path=$work/quit.img,blocks=64"
tmux_wait_stable quit "Select a Drive Unit"
tmux_keys quit 'C-\'
[ "$(tmux_wait_exit quit)" = 131 ] || tmux_fail "Ctrl-\\ did not end the program by SIGQUIT"
tmux_terminal_given_back quit
served quit quit.img

# SIGTERM and SIGHUP sent to the program alone: the terminal is given back as well.
for signal in TERM:143 HUP:129; do
  name=${signal%%:*}; status=${signal##*:}
  tmux_run "signal-$name" 80 25 --unit "path=$work/$name.img,blocks=64"
  tmux_wait_stable "signal-$name" "Select a Drive Unit"
  program=$(cat "$work/signal-$name/pid")
  kill -s "$name" "$program"
  [ "$(tmux_wait_exit "signal-$name")" = "$status" ] || tmux_fail "SIG$name did not end the program by that signal"
  tmux_terminal_given_back "signal-$name"
  served "signal-$name" "$name.img"
done

echo "formatter terminal checks passed"
