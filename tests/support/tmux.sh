# What the scripts that drive the real formatter in tmux share. Source it after setting
# `work` (a temporary directory of the script's own) and `server` (a private tmux server
# name, killed by the script's clean-up); FORMATTER names the program.
#
#   start NAME WIDTH HEIGHT ARGS...   the formatter in a session of its own, in $work/NAME
#   capture NAME [-e]                 the pane into $work/screen
#   wait_for NAME TEXT                until TEXT is on the pane and the screen is still
#   wait_for_re NAME REGEX            until a line of the pane matches REGEX
#   wait_exit NAME                    the program's exit status, once it has ended
#   line NAME ROW, cells ROW COLUMN COUNT   the captured screen's row, or part of it
#   keys NAME KEY...                  tmux send-keys
#   resize NAME WIDTH HEIGHT          the terminal's size
#   reads NAME                        bytes the program has read so far (its rchar)
#   terminal_given_back NAME          the terminal modes the program left are the shell's
# A failure calls `fail`, which the script defines.

# start NAME WIDTH HEIGHT ARGS...: the pane's script records the program's process id,
# then its exit status and the terminal modes it left behind; stderr goes to
# $work/NAME/stderr.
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
    # The modes first: once the status is there, a test reads both.
    echo 'status=$?'
    echo 'stty -a > stty'
    echo 'echo $status > exit'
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

# wait_for_re NAME REGEX: polls the pane (at most 10 s) until the extended regular
# expression matches a line of it.
wait_for_re() {
  for _ in $(seq 200); do
    capture "$1"
    grep -Eq -- "$2" "$work/screen" && return 0
    sleep 0.05
  done
  fail "no \"$2\" on the pane of $1"
}

# wait_exit NAME: polls (at most 10 s) for the program's exit status.
wait_exit() {
  for _ in $(seq 100); do
    [ -s "$work/$1/exit" ] && { cat "$work/$1/exit"; return 0; }
    sleep 0.1
  done
  fail "$1 did not end"
}

# line NAME ROW: the captured row (from 0); NAME is only there to read as the caller's.
line() { sed -n "$(($2 + 1))p" "$work/screen"; }

# cells ROW COLUMN COUNT: COUNT characters of the captured row from COLUMN (from 0).
cells() {
  local text
  text=$(sed -n "$(($1 + 1))p" "$work/screen")
  printf '%s' "${text:$2:$3}"
}

keys() {
  local name=$1
  shift
  tmux -L "$server" send-keys -t "$name:" "$@"
}

resize() { tmux -L "$server" resize-window -t "$1:" -x "$2" -y "$3"; }

# reads NAME: the bytes the program has taken with read(2) so far, keys included; a key
# sent is known to be taken once this has grown.
reads() {
  local pid
  pid=$(cat "$work/$1/pid")
  awk '/^rchar:/ { print $2 }' "/proc/$pid/io"
}

# wait_read NAME BEFORE: polls (at most 10 s) until the program has read past BEFORE bytes.
wait_read() {
  for _ in $(seq 200); do
    [ "$(reads "$1")" -gt "$2" ] && return 0
    sleep 0.05
  done
  fail "$1 never read what was sent to it"
}

terminal_given_back() {
  grep -qw -- "icanon" "$work/$1/stty" || fail "$1 left the terminal without canonical input"
  grep -qw -- "echo" "$work/$1/stty" || fail "$1 left the terminal without echo"
  grep -qw -- "-icanon" "$work/$1/stty" && fail "$1 left the terminal in raw input"
  return 0
}
