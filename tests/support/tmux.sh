# Shell helpers for driving a real program in a real terminal: a private tmux server per
# test (killed on exit with the test's temporary directory), the screen as text, bounded
# waits, keys, and the formatter run in a pane that records how it ended. Source it after
# setting `work` (a temporary directory) and `server` (a name unique to the test run);
# FORMATTER names the program for tmux_run.
#   tmux_start SESSION COMMAND        an 80x25 UTF-8 session running COMMAND
#   tmux_run NAME WIDTH HEIGHT ARGS...  the formatter with ARGS in a session of its own, in
#                                     $work/NAME: its pid, stderr, terminal modes and exit
#                                     status are kept there
#   tmux_screen SESSION               the pane's text
#   tmux_capture SESSION [-e]         the pane's text (-e: with colours) into $work/screen
#   tmux_wait_for SESSION REGEX       up to ten seconds for REGEX (extended) on the screen
#   tmux_wait_stable SESSION TEXT     up to ten seconds for TEXT on a screen that is still
#   tmux_wait_exit NAME               the exit status of tmux_run's program, once it ended
#   tmux_line SESSION ROW, tmux_cells ROW COLUMN COUNT   the captured screen's row, or part
#   tmux_keys SESSION KEY...          tmux send-keys
#   tmux_resize SESSION WIDTH HEIGHT  the terminal's size
#   tmux_reads NAME, tmux_wait_read NAME BYTES   what tmux_run's program has read(2) so far,
#                                     and a wait until it read more (a key sent was taken)
#   tmux_terminal_given_back NAME     the modes tmux_run's program left are the shell's
#   tmux_fail MESSAGE                 prints MESSAGE and the last screen, exits 1

tmux_cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap tmux_cleanup EXIT

tmux_last_session=""

tmux_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$tmux_last_session" ]; then
    echo "--- screen:" >&2
    tmux -L "$server" capture-pane -p -t "$tmux_last_session:" >&2 2>/dev/null || true
  fi
  exit 1
}

tmux_start() {
  tmux_last_session=$1
  tmux -L "$server" -f /dev/null -u new-session -d -s "$1" -x 80 -y 25 "$2"
}

tmux_run() {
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
    # The modes first: once the status is there, a test reads both.
    echo 'status=$?'
    echo 'stty -a > stty'
    echo 'echo $status > exit'
    echo 'sleep 60'
  } > "$work/$name/run.sh"
  tmux_last_session=$name
  tmux -L "$server" -f /dev/null -u new-session -d -s "$name" -x "$width" -y "$height" "bash '$work/$name/run.sh'"
}

tmux_screen() { tmux -L "$server" capture-pane -p -t "$1:" 2>/dev/null; }

tmux_capture() { tmux -L "$server" capture-pane -p ${2:-} -t "$1:" > "$work/screen"; }

tmux_wait_for() {
  tmux_last_session=$1
  for _ in $(seq 200); do
    if tmux_screen "$1" | grep -Eq -- "$2"; then return 0; fi
    sleep 0.05
  done
  tmux_fail "no \"$2\" on the screen"
}

# The terminal may still be drawing the rest of the screen when TEXT appears.
tmux_wait_stable() {
  local previous=""
  tmux_last_session=$1
  for _ in $(seq 100); do
    tmux_capture "$1"
    if grep -qF -- "$2" "$work/screen"; then
      [ "$(cat "$work/screen")" = "$previous" ] && return 0
      previous=$(cat "$work/screen")
    fi
    sleep 0.1
  done
  tmux_fail "\"$2\" never appeared in $1, or the screen kept changing"
}

tmux_wait_exit() {
  for _ in $(seq 100); do
    [ -s "$work/$1/exit" ] && { cat "$work/$1/exit"; return 0; }
    sleep 0.1
  done
  tmux_fail "$1 did not end"
}

tmux_line() { sed -n "$(($2 + 1))p" "$work/screen"; }

tmux_cells() {
  local text
  text=$(sed -n "$(($1 + 1))p" "$work/screen")
  printf '%s' "${text:$2:$3}"
}

tmux_keys() {
  local session=$1
  shift
  tmux -L "$server" send-keys -t "$session:" "$@"
}

tmux_resize() { tmux -L "$server" resize-window -t "$1:" -x "$2" -y "$3"; }

tmux_reads() {
  local pid
  pid=$(cat "$work/$1/pid")
  awk '/^rchar:/ { print $2 }' "/proc/$pid/io"
}

tmux_wait_read() {
  for _ in $(seq 200); do
    [ "$(tmux_reads "$1")" -gt "$2" ] && return 0
    sleep 0.05
  done
  tmux_fail "$1 never read what was sent to it"
}

tmux_terminal_given_back() {
  grep -qw -- "icanon" "$work/$1/stty" || tmux_fail "$1 left the terminal without canonical input"
  grep -qw -- "echo" "$work/$1/stty" || tmux_fail "$1 left the terminal without echo"
  grep -qw -- "-icanon" "$work/$1/stty" && tmux_fail "$1 left the terminal in raw input"
  return 0
}
