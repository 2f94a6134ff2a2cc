# Shell helpers for driving a real program in a real terminal: a private tmux server per
# test (killed on exit with the test's temporary directory), the screen as text, a bounded
# wait for a text, keys. Source it after setting `work` (a temporary directory) and `server`
# (a name unique to the test run).
#   tmux_start SESSION COMMAND   an 80x25 UTF-8 session running COMMAND
#   tmux_screen SESSION          the pane's text
#   tmux_wait_for SESSION REGEX  up to ten seconds for REGEX (extended) on the screen
#   tmux_keys SESSION KEY...     tmux send-keys
#   tmux_fail MESSAGE            prints MESSAGE and the last screen, exits 1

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
    tmux -L "$server" capture-pane -p -t "$tmux_last_session" >&2 2>/dev/null || true
  fi
  exit 1
}

tmux_start() {
  tmux_last_session=$1
  tmux -L "$server" -f /dev/null -u new-session -d -s "$1" -x 80 -y 25 "$2"
}

tmux_screen() { tmux -L "$server" capture-pane -p -t "$1" 2>/dev/null; }

tmux_wait_for() {
  tmux_last_session=$1
  for _ in $(seq 200); do
    if tmux_screen "$1" | grep -Eq -- "$2"; then return 0; fi
    sleep 0.05
  done
  tmux_fail "no \"$2\" on the screen"
}

tmux_keys() {
  local session=$1
  shift
  tmux -L "$server" send-keys -t "$session" "$@"
}
