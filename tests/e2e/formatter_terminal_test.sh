#!/usr/bin/env bash
# The real formatter in a real terminal (tmux): the painted background, the title and
# message 18 under DOS 4.01 in their colours, message 4 without the driver, a key ending
# the program with the terminal given back, the 80x25 check at start and while running, and Ctrl-C, Ctrl-\, SIGTERM and SIGHUP.
set -euo pipefail
# Screen text is compared by character, not by byte.
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
[ -x "$FORMATTER" ] || { echo "no formatter program at $FORMATTER" >&2; exit 1; }

work=$(mktemp -d)
server="formatter-e2e-$$"
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/screen" ] && cat "$work/screen" >&2
  exit 1
}

# start NAME WIDTH HEIGHT ARGS...: the formatter in a terminal session of its own. The
# pane's script records the program's process id, then its exit status and the terminal
# modes it left behind.
start() {
  local name=$1 width=$2 height=$3
  shift 3
  mkdir -p "$work/$name"
  {
    # The script outlives a Ctrl-C or Ctrl-\ meant for the program (it catches them, so the
    # program gets the default action).
    echo "trap true INT QUIT"
    echo "cd '$work/$name'"
    printf 'LANG=C.UTF-8 sh -c '"'"'echo $$ > pid; exec "$0" "$@"'"'"' %q' "$FORMATTER"
    printf ' %q' "$@"
    echo ' 2>stderr'
    echo 'echo $? > exit'
    echo 'stty -a > stty'
    echo 'sleep 60'
  } > "$work/$name/run.sh"
  tmux -L "$server" -f /dev/null -u new-session -d -s "$name" -x "$width" -y "$height" "bash '$work/$name/run.sh'"
}

capture() { tmux -L "$server" capture-pane -p ${2:-} -t "$1:" > "$work/screen"; }

# wait_for NAME TEXT: polls the pane (at most 10 s) until TEXT is on it and the screen has
# stopped changing (the terminal may still be drawing the rest of it).
wait_for() {
  local previous=""
  for _ in $(seq 100); do
    capture "$1"
    if grep -qF -- "$2" "$work/screen"; then
      [ "$(cat "$work/screen")" = "$previous" ] && return 0
      previous=$(cat "$work/screen")
    fi
    sleep 0.1
  done
  fail "\"$2\" never appeared in $1, or the screen kept changing"
}

# wait_exit NAME: polls (at most 10 s) for the program's exit status.
wait_exit() {
  for _ in $(seq 100); do
    [ -s "$work/$1/exit" ] && { cat "$work/$1/exit"; return 0; }
    sleep 0.1
  done
  fail "$1 did not end"
}

line() { sed -n "$(($2 + 1))p" "$work/screen"; }

# cells ROW COLUMN COUNT: COUNT characters of the captured row from COLUMN (from 0).
cells() {
  local text
  text=$(sed -n "$(($1 + 1))p" "$work/screen")
  printf '%s' "${text:$2:$3}"
}

terminal_given_back() {
  grep -qw -- "icanon" "$work/$1/stty" || fail "$1 left the terminal without canonical input"
  grep -qw -- "echo" "$work/$1/stty" || fail "$1 left the terminal without echo"
  grep -qw -- "-icanon" "$work/$1/stty" && fail "$1 left the terminal in raw input"
  return 0
}

shade=$(printf '\xe2\x96\x92%.0s' $(seq 80))

# Under DOS 4.01: message 18 over the shade and the title, a key ends it with status 1.
start old-dos 80 25 --dos-version 4.01
wait_for old-dos "Different DOS version."
[ "$(line old-dos 0)" = "$shade" ] || fail "row 0 is not the shade"
[ "$(line old-dos 24)" = "$shade" ] || fail "row 24 is not the shade"
line old-dos 1 | grep -q '^▒▒▒▒▒▒▒╔═*╗▒▒▒▒▒▒▒$' || fail "no title frame at row 1"
[ "$(line old-dos 2)" = "▒▒▒▒▒▒▒║                  Magneto-optical Disk Formatter   Ver2.03      ║▒▒▒▒▒▒▒" ] ||
  fail "title line"
line old-dos 10 | grep -q '^▒\{22\}╔═\{33\}╗▒' || fail "no message box frame at row 10"
[ "$(cells 11 22 35)" = "║Different DOS version.           ║" ] || fail "message 18 first line"
line old-dos 12 | grep -qF "║More than DOS Ver5.0 is required.║" || fail "message 18 second line"
line old-dos 13 | grep -qF "║Push any Key, and Quit.          ║" || fail "message 18 third line"

capture old-dos -e
colours() { sed -n "$(($1 + 1))p" "$work/screen"; }
# The shade: light grey on green (0x27).
colours 0 | grep -qF $'\e[37m\e[42m' || fail "the shade is not light grey on green"
# The title window: black on light grey (0x70).
colours 2 | grep -qF $'\e[30m\e[47m' || fail "the title is not black on light grey"
# Message 18: yellow (bright brown) on red (0x4E), in 16 colours or as bold on 8.
message=$(colours 11)
case "$message" in
  *$'\e[93m\e[41m'* | *$'\e[1m'*$'\e[33m\e[41m'*) ;;
  *) fail "message 18 is not yellow on red" ;;
esac

tmux -L "$server" send-keys -t old-dos: Space
[ "$(wait_exit old-dos)" = 1 ] || fail "status after message 18 is not 1"
terminal_given_back old-dos

# Without the driver: message 4, the only four-line box, 53 wide.
start no-driver 80 25 --no-driver
wait_for no-driver "Not found the corect Device Driver."
[ "$(cells 10 13 53)" = "╔═══════════════════════════════════════════════════╗" ] || fail "message 4 frame"
line no-driver 12 | grep -qF "║It is not probably loaded the KORVANE device driver║" || fail "message 4 second line"
line no-driver 14 | grep -qF "║Push any key and quit.                             ║" || fail "message 4 last line"
tmux -L "$server" send-keys -t no-driver: Escape
[ "$(wait_exit no-driver)" = 1 ] || fail "status after message 4 is not 1"
terminal_given_back no-driver

# A terminal made smaller while the program runs says so, and the page comes back whole
# once it is 80x25 again.
start shrunk 80 25 --no-driver
wait_for shrunk "Not found the corect Device Driver."
tmux -L "$server" resize-window -t shrunk: -x 60 -y 20
wait_for shrunk "The terminal is 60x20; enlarge it to 80x25."
tmux -L "$server" resize-window -t shrunk: -x 80 -y 25
wait_for shrunk "Not found the corect Device Driver."
line shrunk 2 | grep -qF "Magneto-optical Disk Formatter   Ver2.03" || fail "the title is not back after the resize"
tmux -L "$server" send-keys -t shrunk: Escape
[ "$(wait_exit shrunk)" = 1 ] || fail "status after message 4 is not 1 after a resize"

# A terminal smaller than 80x25: a message and status 2, no image created for the run.
start small 60 20 --unit "path=$work/small.img,blocks=64"
[ "$(wait_exit small)" = 2 ] || fail "a 60x20 terminal did not give status 2"
grep -q "80x25" "$work/small/stderr" || fail "no message about the terminal size"
[ ! -e "$work/small.img" ] || fail "an image was created for a run refused for its terminal"
terminal_given_back small

# The same refusal sends nothing at all to the terminal (no screen switch, no cursor
# movement): everything the program wrote to it, recorded by script(1), is free of escapes.
script -q -c "stty rows 20 cols 60; TERM=xterm-256color '$FORMATTER' --no-driver" "$work/small/typescript" \
  < /dev/null > /dev/null 2>&1 || true
grep -q "80x25" "$work/small/typescript" || fail "script(1) did not record the size message"
if grep -q $'\e' "$work/small/typescript"; then fail "the refused run sent escape sequences to the terminal"; fi

# Ctrl-C at the unit list: the terminal is given back.
start interrupt 80 25 --unit "path=$work/interrupt.img,blocks=64"
wait_for interrupt "Select a Drive Unit"
tmux -L "$server" send-keys -t interrupt: C-c
[ "$(wait_exit interrupt)" = 130 ] || fail "Ctrl-C did not end the program by SIGINT"
terminal_given_back interrupt

# Ctrl-\ at the unit list (SIGQUIT, which the raw keyboard still delivers): the same.
start quit 80 25 --unit "path=$work/quit.img,blocks=64"
wait_for quit "Select a Drive Unit"
tmux -L "$server" send-keys -t quit: 'C-\'
[ "$(wait_exit quit)" = 131 ] || fail "Ctrl-\\ did not end the program by SIGQUIT"
terminal_given_back quit

# SIGTERM and SIGHUP sent to the program alone: the terminal is given back as well.
for signal in TERM:143 HUP:129; do
  name=${signal%%:*}; status=${signal##*:}
  start "signal-$name" 80 25 --unit "path=$work/$name.img,blocks=64"
  wait_for "signal-$name" "Select a Drive Unit"
  program=$(cat "$work/signal-$name/pid")
  kill -s "$name" "$program"
  [ "$(wait_exit "signal-$name")" = "$status" ] || fail "SIG$name did not end the program by that signal"
  terminal_given_back "signal-$name"
done

echo "formatter terminal checks passed"
