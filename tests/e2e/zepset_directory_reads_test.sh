#!/usr/bin/env bash
# How often one installation with the shipped package reads the system drive's root, counted by
# strace (each read opens the directory): the same few times whether the root holds no other
# entry or thousands, and so the installation's cost stays flat in them. An upgrade, and a
# lowercase tree (whose every name is found only by reading the directory), count the same.
# Checked on the tree after: the installation did what it does.
set -euo pipefail
export LC_ALL=C
: "${ZEPSET:?ZEPSET must name the zepset program}"
command -v strace >/dev/null || { echo "FAIL: strace is needed (scripts/deps.sh test installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The reads of directory $2 by an installation with --yes into tree $1. A sanitizer build's
# leak check cannot run under strace: it is left out here (the other tests make it).
reads() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -e trace=openat,open -o "$work/trace" "$ZEPSET" --drive "C=$1" --yes > "$work/out" 2>&1 ||
    fail "zepset failed: $(tail -3 "$work/out")"
  # A listing opens the directory as opendir does (O_NONBLOCK); the opens that commit the
  # directory to the disk after a rename (fsync) are no listing.
  grep -F "\"$2\"" "$work/trace" | grep O_DIRECTORY | grep -c O_NONBLOCK || true
}

most=3  # the root read once, and again after what another program may have changed
for form in upper lower; do
  for entries in 0 3000; do
    tree=$work/$form$entries
    mkdir -p "$tree"
    config=CONFIG.SYS autoexec=AUTOEXEC.BAT
    if [ $form = lower ]; then config=config.sys autoexec=autoexec.bat; fi
    printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$tree/$config"
    printf '@ECHO OFF\r\n' > "$tree/$autoexec"
    if [ "$entries" -gt 0 ]; then (cd "$tree" && seq -f 'F%05g.DAT' 1 "$entries" | xargs touch); fi
    first=$(reads "$tree" "$tree")
    # The new text takes the name DOS gives it, CONFIG.SYS, whatever case the old one had.
    grep -q 'KVMODRV.SYS' "$tree/CONFIG.SYS" || fail "$form, $entries entries: no driver line in CONFIG.SYS"
    second=$(reads "$tree" "$tree")  # an upgrade over the first
    echo "$form names, $entries other entries: the root read $first times, $second on the upgrade"
    [ "$first" -le $most ] && [ "$second" -le $most ] ||
      fail "$form, $entries entries: the root read $first and $second times (at most $most)"
    eval "count_${form}_$entries=\"$first $second\""
  done
done
[ "$count_upper_0" = "$count_upper_3000" ] || fail "upper-case tree: $count_upper_0 reads with no entries, $count_upper_3000 with 3000"
[ "$count_lower_0" = "$count_lower_3000" ] || fail "lower-case tree: $count_lower_0 reads with no entries, $count_lower_3000 with 3000"
echo "zepset reads the root a fixed number of times: ok"
