#!/usr/bin/env bash
# Reads in runs: a real drive pays ~30 ms a request, whatever its length, so a report reads
# each FAT in a few long requests and a format reads the places it looks at once each. The
# driver stand-in makes one pread of the image per request (and a few of its own when it
# opens an image to guess its block length), so strace's pread count is the request count.
# Each count is held below a bound far under what one request per block gave (a report of
# ten 1000 MB partitions: 670; a format at 512-byte blocks: 88).
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in strace fsck.fat; do
  command -v "$tool" > /dev/null || { echo "formatter_read_requests_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="trace"

# reads ARGS...: the formatter's pread calls over ARGS (its status must be 0); the list of
# them in `trace`.
reads() {
  # (A sanitizer build's leak check cannot run under ptrace.)
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -e trace=pread64 -o trace "$FORMATTER" "$@" > out 2> err || fail "formatter $*: status $?: $(cat err)"
  grep -c 'pread64(' trace
}

# A format over a blank medium: format, block length, the bound on its reads.
while read -r format block bound; do
  rm -f blank.img
  truncate -s 64M blank.img
  label=()
  [ "$format" = super-floppy ] && label=(--label RUNS)
  count=$(reads --format "$format" "${label[@]}" --unit "path=blank.img,block=$block")
  [ "$count" -le "$bound" ] || fail "--format $format at $block made $count reads (at most $bound)"
  [ "$format" != super-floppy ] || fsck.fat -n blank.img > /dev/null 2>&1 || fail "--format $format at $block: fsck.fat refused it"
done <<'EOF'
super-floppy 512 14
super-floppy 2048 14
at 512 14
at 2048 14
nsr 512 14
nsr 1024 14
EOF

# A report of ten partitions of 1000 MB on a 10 GB medium: about four requests a volume.
args=()
for _ in $(seq 10); do args+=(--partition 1000); done
"$FORMATTER" --format at "${args[@]}" --unit path=ten.img,blocks=20971520,block=512 > out 2> err || fail "ten partitions: $(cat err)"
count=$(reads --report ten.img)
[ "$count" -le 60 ] || fail "the report of ten partitions made $count reads (at most 60)"
[ "$(grep -c '^ *[0-9]* *0x06 ' out)" = 10 ] || fail "the report does not show ten FAT16 partitions: $(cat out)"
echo "formatter_read_requests_test: passed"
