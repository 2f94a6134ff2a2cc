#!/usr/bin/env bash
# A batch format on a real terminal (tmux): while the unit's low-level format runs, its time
# stands on the last line of stderr and moves on; when it ends the line is cleared away and
# the steps stand as lines, also after Ctrl-C. Written to a file instead, stderr gets the
# steps alone.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}" "${SOURCE_DIR:?}"
command -v tmux > /dev/null || { echo "formatter_batch_terminal_test: tmux is missing; skipped"; exit 0; }
work=$(mktemp -d /tmp/formatter-batch-term.XXXXXX)
server="formatter-batch-term-$$"
# shellcheck source=../support/tmux.sh
. "$SOURCE_DIR/tests/support/tmux.sh"

truncate -s 16M "$work/ll.img"
tmux_start batch "cd '$work' && '$FORMATTER' --format low-level --unit path=ll.img,block=512,format-seconds=3 > out; echo \$? > exit; sleep 60"
tmux_wait_for batch "D: low-level format running, 00:00:0[0-9]"
tmux_wait_for batch "D: low-level format running, 00:00:0[1-9]"
tmux_wait_for batch "D: low-level format ended"
for _ in $(seq 100); do [ -s "$work/exit" ] && break; sleep 0.05; done
[ "$(cat "$work/exit")" = 0 ] || tmux_fail "the low-level format exited $(cat "$work/exit")"
tmux_screen batch | grep -q "running" && tmux_fail "the running time was not cleared away"
tmux_screen batch | grep -qx "D: low-level format started at [0-9:]*" || tmux_fail "no start line"
grep -qx "D: low-level format done" "$work/out" || tmux_fail "no result on stdout: $(cat "$work/out")"

# Ctrl-C while the running time stands: the bar's line is cleared, and the lines of the
# files served start a line of their own (the signal ends the run, 130).
rm -f "$work/exit"
# (The shell around it lets the signal pass, so that the pane stays to be read.)
tmux_start cut "trap '' INT; cd '$work' && '$FORMATTER' --format low-level --unit path=ll.img,block=512,format-seconds=30 > out; echo \$? > exit; sleep 60"
tmux_wait_for cut "D: low-level format running, 00:00:0[1-9]"
tmux -L "$server" send-keys -t cut: C-c
tmux_wait_for cut "^MO unit D: served from ll.img"
for _ in $(seq 100); do [ -s "$work/exit" ] && break; sleep 0.05; done
[ "$(cat "$work/exit")" = 130 ] || tmux_fail "the format cut by Ctrl-C exited $(cat "$work/exit")"
tmux_screen cut | grep -q "running, [0-9:]*." && tmux_fail "a line is glued onto the running time"

# Not a terminal: the steps only, no carriage return of a bar.
"$FORMATTER" --format super-floppy --yes "$work/ll.img" > "$work/out" 2> "$work/err" || tmux_fail "a format into files failed"
grep -q $'\r' "$work/err" && tmux_fail "stderr into a file got the bar"
grep -qx "D: writing the medium" "$work/err" || tmux_fail "no step lines in $(cat "$work/err")"
echo "formatter_batch_terminal_test: passed"
