#!/usr/bin/env bash
# zepset with the shipped package, killed (SIGKILL) before each of the DOS calls that change
# the tree in turn (the stand-in's PC_DOS_CUT_BEFORE_CHANGE), in a first installation and in
# an upgrade that changes the driver's options and MOCACHE's directory, then run again with
# the same answers. At each cut: each system file holds its old text or its new one whole,
# or is missing while the commit record names the new text that takes its place; the text
# the run started from is in the system file or its backup. After the second run the tree
# is byte for byte the tree of one uninterrupted run (GNU diff -r) with no work file left.
# Then strace shows the order of the flushes: each new text and the record committed before
# the renames, the root after them.
set -euo pipefail
export LC_ALL=C
: "${ZEPSET:?ZEPSET must name the zepset program}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The answers: install into C:\MOTOOLS, options, MOCACHE's directory, Y to the update.
first_answers='2\n\n\ny\ny\nE\n\ny\n8\n\n\ny\n3\n'
upgrade_answers='2\n\n\ny\ny\nF\n\ny\n16\n\nC:\\CACHE\ny\n3\n'

mkdir -p "$work/start"
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH\r\nFILES=30\r\n' > "$work/start/CONFIG.SYS"
printf '@ECHO OFF\r\nC:\\OLD\\MOCACHE.EXE /M:128\r\n' > "$work/start/AUTOEXEC.BAT"

# run DIR ANSWERS [CUT]: zepset over DIR as drive C:; prints its exit status.
run() {
  local status=0
  printf "$2" | PC_DOS_CUT_BEFORE_CHANGE=${3:-0} "$ZEPSET" --drive "C=$1" > "$1.out" 2> "$1.err" || status=$?
  echo "$status"
}

# work_files DIR: what an update or a copy leaves while it runs.
work_files() { find "$1" \( -name '$ZP_*' -o -name 'ZEPCOPY*' -o -name 'ZEPOLD*' \) -printf '%P '; }

# at_cut DIR BEFORE AFTER NAME BACKUP: the checks on the tree a cut left, for one system file.
at_cut() {
  local dir=$1 before=$2 after=$3 name=$4 backup=$5 n=$6
  if [ -f "$dir/$name" ]; then
    cmp -s "$dir/$name" "$before/$name" || cmp -s "$dir/$name" "$after/$name" ||
      fail "cut $n: $name is neither its old text nor its new one: $(od -c "$dir/$name" | head -3)"
  else
    # Between two renames of the commit: the record names the new text, which is whole.
    local record="$dir/\$ZP_RC\$\$.\$\$\$"
    [ -f "$record" ] || fail "cut $n: no $name and no commit record (left: $(ls "$dir"))"
    local from
    from=$(tr -d '\r' < "$record" | awk -v to="C:\\\\$name" '$1 == "RENAME" && $3 == to { print $2 }')
    [ -n "$from" ] || fail "cut $n: the record names no new text for $name: $(cat "$record")"
    from=${from#C:\\}
    cmp -s "$dir/$from" "$after/$name" || fail "cut $n: $from, the new text of $name, is not whole"
  fi
  cmp -s "$dir/$name" "$before/$name" || cmp -s "$dir/$backup" "$before/$name" ||
    fail "cut $n: the text $name held before the run is neither in $name nor in $backup"
}

# sweep NAME BEFORE ANSWERS: the uninterrupted run, then a cut before each change in turn.
sweep() {
  local name=$1 before=$2 answers=$3
  local after="$work/$name.after"
  cp -a "$before" "$after"
  [ "$(run "$after" "$answers")" = 0 ] || fail "$name: the uninterrupted run failed: $(tail -5 "$after.out")"
  [ -z "$(work_files "$after")" ] || fail "$name: the uninterrupted run left $(work_files "$after")"
  local n=1 cuts=0 recorded=0
  while :; do
    local tree="$work/$name.cut"
    rm -rf "$tree" "$tree.out" "$tree.err"
    cp -a "$before" "$tree"
    local status
    status=$(run "$tree" "$answers" "$n")
    if [ "$status" != 137 ]; then
      # The run made fewer changes than n: the sweep is through.
      [ "$status" = 0 ] || fail "$name: run with cut $n ended with $status"
      break
    fi
    cuts=$((cuts + 1))
    at_cut "$tree" "$before" "$after" CONFIG.SYS CONFIG.ZEP "$n"
    at_cut "$tree" "$before" "$after" AUTOEXEC.BAT AUTOEXEC.ZEP "$n"
    local had_record=0
    [ -f "$tree/\$ZP_RC\$\$.\$\$\$" ] && had_record=1 && recorded=$((recorded + 1))
    status=$(run "$tree" "$answers")
    [ "$status" = 0 ] || fail "$name: the run after cut $n ended with $status: $(tail -5 "$tree.out")"
    if [ "$had_record" = 1 ]; then
      grep -q -e 'that an earlier run was cut in is completed\.' -e 'before it replaced any system file; none is changed\.' "$tree.out" ||
        fail "$name: the run after cut $n did not say what it made of the record"
    fi
    diff -r "$after" "$tree" > "$work/diff" || fail "$name: after cut $n and a second run: $(cat "$work/diff")"
    [ -z "$(work_files "$tree")" ] || fail "$name: after cut $n and a second run, left: $(work_files "$tree")"
    n=$((n + 1))
  done
  [ "$cuts" -gt 20 ] || fail "$name: only $cuts cuts: the fault setting does not reach the program"
  [ "$recorded" -gt 0 ] || fail "$name: no cut fell inside the commit"
  echo "$name: $cuts cuts, $recorded inside the commit: ok"
}

sweep first "$work/start" "$first_answers"
# The upgrade starts from the first installation's tree: its backups hold the starting texts.
cp -a "$work/first.after" "$work/installed"
sweep upgrade "$work/installed" "$upgrade_answers"
cmp -s "$work/upgrade.after/CONFIG.ZEP" "$work/installed/CONFIG.SYS" || fail "the upgrade's backup is not the text before it"

# The order of the flushes, from the calls themselves.
cp -a "$work/installed" "$work/traced"
# A sanitizer build's leak check cannot run under ptrace: it is left out of this one run.
printf "$upgrade_answers" | ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  strace -f -y -o "$work/trace" -e trace=fsync,fdatasync,renameat2,rename,unlink,unlinkat \
  "$ZEPSET" --drive "C=$work/traced" > /dev/null 2> "$work/traced.err" ||
  fail "the traced run failed: $(tail -3 "$work/traced.err")"
root=$(realpath "$work/traced")
awk -v root="$root" '
  function base(path) { sub(".*/", "", path); return path }
  /fsync\(/ { match($0, /<[^>]*>/); f = substr($0, RSTART + 1, RLENGTH - 2); synced[f] = ++t; if (f == root) rootSync = t; next }
  /renameat2\(/ {
    split($0, q, "\""); from = q[2]; to = q[4]; ++t
    if (base(to) == "CONFIG.SYS" || base(to) == "AUTOEXEC.BAT") {
      if (!(from in synced)) { print "renamed before it was committed: " from; bad = 1 }
      if (!((root "/$ZP_RC$$.$$$") in synced) || rootSync < synced[root "/$ZP_RC$$.$$$"]) { print "renamed before the record and the root were committed"; bad = 1 }
      lastRename = t
    }
    next }
  /unlink\(.*\$ZP_RC/ { ++t; if (rootSync < lastRename) { print "the record went before the root was committed after the renames"; bad = 1 } ; removed = 1 }
  END { if (!lastRename) { print "no system file was renamed"; bad = 1 } if (!removed) { print "the record was not removed"; bad = 1 } exit bad }
' "$work/trace" || fail "the flushes are out of order (trace: $work/trace)"
echo "zepset cut at every change: ok"
