#!/usr/bin/env bash
# zepset with the shipped package under a host file-size limit (ulimit -f), which the stand-in
# DOS answers as DOS answers a full disk: a write that comes back short. The copy that does
# not fit ends with "CopyError", the file that stood there before keeps its text, no work
# file is left, and the run ends with the program's own exit status, not by a signal.
set -euo pipefail
export LC_ALL=C
: "${ZEPSET:?ZEPSET must name the zepset program}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/c/MOTOOLS"
printf 'the notes of today\r\n' > "$work/c/MOTOOLS/README.TXT"
printf 'FILES=30\r\n' > "$work/c/CONFIG.SYS"
# Install into C:\MOTOOLS with every default; README.TXT (12 KB) does not fit 4 KB.
status=0
(ulimit -f 4; printf '2\n\n\ny\n\n\n\n\n3\n' | "$ZEPSET" --drive "C=$work/c" > "$work/out" 2> "$work/err") || status=$?
# The copy fails: a script learns it from the exit status.
[ "$status" = 12 ] || fail "exit status $status (stderr: $(cat "$work/err"))"
grep -q 'Cannot copy README.TXT to C:\\MOTOOLS\\README.TXT\.' "$work/out" || fail "no CopyError for README.TXT"
[ "$(cat "$work/c/MOTOOLS/README.TXT")" = $'the notes of today\r' ] || fail "README.TXT was changed"
[ "$(ls "$work/c/MOTOOLS")" = README.TXT ] || fail "left in C:\\MOTOOLS: $(ls "$work/c/MOTOOLS" | tr '\n' ' ')"
[ "$(cat "$work/c/CONFIG.SYS")" = $'FILES=30\r' ] || fail "CONFIG.SYS was changed"
echo "zepset under a file-size limit: ok"
