#!/usr/bin/env bash
# The README's walk-through of a whole installation, replayed: its commands are run as they
# stand (zepset under test first on the search path, the new directory they make inside this
# test's own), zepset with the shipped package in a real terminal (tmux) answering as the
# walk-through does, and what the terminal shows and the
# files it leaves are compared with the README's blocks. Then its scripted run (the second
# block of commands) runs over the same tree, and what it prints is compared with the block
# marked ```text. WALKTHROUGH_PRINT=1 prints the terminal's text instead, for writing the
# README.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${ZEPSET:?ZEPSET must name the zepset program}"
[ -x "$ZEPSET" ] || { echo "no zepset program at $ZEPSET" >&2; exit 1; }
ZEPSET=$(cd "$(dirname "$ZEPSET")" && pwd)/$(basename "$ZEPSET")
PATH="$(dirname "$ZEPSET"):$PATH"
export PATH
src=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
readme=$src/README.md

work=$(mktemp -d)
server="zepset-walkthrough-$$"
# shellcheck source=../support/tmux.sh
source "$src/tests/support/tmux.sh"
fail() { tmux_fail "$@"; }

# The section, its command block (the first block indented by four blanks) and its fenced
# blocks in order: the terminal, then the files named in the line before each.
awk '/^## A whole installation/ { on = 1; next } on && /^## / { exit } on' "$readme" > "$work/section"
[ -s "$work/section" ] || fail "README.md has no section '## A whole installation'"
awk '/^    / { print substr($0, 5); seen = 1; next } seen { exit }' "$work/section" > "$work/commands"
awk -v dir="$work" '
  /^```/ { if (inside) { inside = 0; close(out) } else { inside = 1; out = dir "/block" ++n; if ($0 == "```text") print n > (dir "/scripted_block") } ; next }
  inside { print > out }' "$work/section"
awk '/^```/ { fenced = !fenced; next } fenced { next }
     /^    / { if (!group) count++; group = 1; if (count == 2) print substr($0, 5); next } { group = 0 }' "$work/section" > "$work/scripted"
[ -s "$work/scripted" ] && [ -f "$work/scripted_block" ] || fail "the section shows no scripted run with its output (a block marked \`\`\`text)"
[ -f "$work/block1" ] || fail "the section shows no terminal block"

grep -q '^cd "$(mktemp -d)"' "$work/commands" || fail "the commands do not start in a new directory"
grep -q '^zepset ' "$work/commands" || fail "the commands do not run zepset"
[ "$(command -v zepset)" = "$ZEPSET" ] || fail "the zepset found by name is not $ZEPSET"
grep -v '^zepset ' "$work/commands" > "$work/prepare.sh"
grep '^zepset ' "$work/commands" > "$work/zepset.sh"
mkdir "$work/tmp"
(cd "$work" && TMPDIR=$work/tmp bash -euo pipefail prepare.sh) || fail "the commands before zepset failed"
made=$(echo "$work"/tmp/tmp.*)
[ -d "$made" ] || fail "the commands made no directory of their own"
# C: of the walk-through, as its zepset line maps it.
drive_c=$made/$(sed -n 's/.*--drive C=\([^ ]*\).*/\1/p' "$work/zepset.sh")
[ -d "$drive_c" ] || fail "the zepset line maps C: to no directory the commands made"

# zepset in a terminal of its own; the screen is read with what has scrolled off it.
{
  echo "cd '$made'"
  echo "export PATH='$PATH'"
  echo "LANG=C.UTF-8 $(cat "$work/zepset.sh") 2> '$work/stderr'"
  echo "echo \$? > '$work/exit'"
  echo 'sleep 60'
} > "$work/run.sh"
tmux_start walk "bash '$work/run.sh'"

capture() {
  tmux -L "$server" capture-pane -p -S - -t walk | sed -e 's/[ ]*$//' |
    awk '{ a[NR] = $0 } END { n = NR; while (n > 0 && a[n] == "") n--; for (i = 1; i <= n; i++) print a[i] }' > "$work/screen"
}

# answer PROMPT TEXT: waits (at most 10 s) until the last line shown is PROMPT, then types TEXT
# and Enter, and waits until the program has gone on (every answer makes it write more).
answer() {
  local prompt=$1 text=$2
  for _ in $(seq 100); do
    capture
    if [ "$(tail -n 1 "$work/screen")" = "$prompt" ]; then
      [ -z "$text" ] || tmux_keys walk -l "$text"
      tmux_keys walk Enter
      for _ in $(seq 200); do
        capture
        [ "$(tail -n 1 "$work/screen")" != "$prompt" ] && return 0
        sleep 0.05
      done
      fail "zepset did not go on after '$prompt' '$text'"
    fi
    sleep 0.1
  done
  cat "$work/screen" >&2
  fail "the prompt '$prompt' did not come"
}

answer "Choose 1, 2 or 3:" 2
answer "Installation directory [C:\\MOTOOLS]:" ""
answer "System drive letter [C]:" ""
answer "Go on with the installation (Y/N)?" y
answer "Choose the first drive letter (Y/N) [N]?" y
answer "First drive letter for the MO drives (D to Z):" E
answer "Limit the number of MO units (Y/N) [N]?" ""
answer "Set the number of sector buffers (Y/N) [N]?" y
answer "Number of sector buffers (1 to 32):" 8
answer "Verify every write (Y/N) [Y]?" ""
answer "Directory of MOCACHE [C:\\MOTOOLS]:" ""
answer "Update the system files (Y/N)?" y
answer "Choose 1, 2 or 3:" 3
for _ in $(seq 100); do [ -f "$work/exit" ] && break; sleep 0.1; done
[ -f "$work/exit" ] || fail "zepset did not end"
[ "$(cat "$work/exit")" = 0 ] || fail "zepset ended with $(cat "$work/exit"): $(cat "$work/stderr")"
capture

if [ "${WALKTHROUGH_PRINT:-}" = 1 ]; then
  cat "$work/screen"
  for f in CONFIG.SYS AUTOEXEC.BAT; do echo "== $f"; tr -d '\r' < "$drive_c/$f"; done
  exit 0
fi

sed -e 's/[ ]*$//' "$work/block1" > "$work/expected"
if ! cmp -s "$work/expected" "$work/screen"; then
  diff -u "$work/expected" "$work/screen" >&2 || true
  fail "the terminal does not show what README.md says"
fi

# Each further block up to the scripted run's shows a file: the last C:\NAME of the
# paragraph before the block.
scripted_block=$(cat "$work/scripted_block")
n=2
while [ "$n" -lt "$scripted_block" ]; do
  name=$(awk -v n="$n" '/^```/ { if (!inside) { count++; if (count == n) { print last; exit } } inside = !inside; text = ""; next }
                        inside { next } /^$/ { if (text != "") last = text; text = ""; next } { text = text " " $0; last = text }' "$work/section" |
         grep -o 'C:\\[A-Z0-9\\.]*[A-Z0-9]' | tail -n 1)
  [ -n "$name" ] || fail "README block $n names no file of C:"
  host=$drive_c/$(echo "${name#C:\\}" | tr '\\' '/')
  [ -f "$host" ] || fail "$name is not on C:"
  # The README shows the text; the file has CR LF after every line.
  if ! cmp -s <(sed 's/$/\r/' "$work/block$n") "$host"; then
    diff -u <(cat -A "$work/block$n" | sed 's/\$$/^M$/') <(cat -A "$host") >&2 || true
    fail "$name differs from README.md"
  fi
  n=$((n + 1))
done
[ "$n" -gt 3 ] || fail "README.md shows fewer than two of the files"
[ ! -e "$drive_c/\$ZP_T1\$\$.\$\$\$" ] || fail "a work file was left"

# The scripted run, over the tree the installation left.
(cd "$made" && LANG=C.UTF-8 bash "$work/scripted") > "$work/scripted.out" 2> "$work/stderr" ||
  fail "the scripted run failed: $(cat "$work/stderr")"
if ! cmp -s <(sed -e 's/[ ]*$//' "$work/block$scripted_block") <(sed -e 's/[ ]*$//' "$work/scripted.out"); then
  diff -u <(sed -e 's/[ ]*$//' "$work/block$scripted_block") <(sed -e 's/[ ]*$//' "$work/scripted.out") >&2 || true
  fail "the scripted run does not print what README.md says"
fi
echo "walk-through replayed: terminal, $((n - 2)) files and the scripted run as README.md shows them"
