#!/usr/bin/env bash
# The README's examples of the formatter without a screen, replayed: their commands are run as
# they stand, with the program under test first on the search path and the new directory each
# makes inside this test's own. The batch format's stdout and stderr are compared with the
# section's two blocks and its image checked by fsck.fat; the dump-screen example's output
# with its block. Last, the largest Super Floppy media the README names are formatted and one
# block more is refused.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
command -v sfdisk > /dev/null || { echo "formatter_batch_readme_test: sfdisk is missing; skipped"; exit 0; }
src=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
readme=$src/README.md

FORMATTER=$(cd "$(dirname "$FORMATTER")" && pwd)/$(basename "$FORMATTER")
PATH="$(dirname "$FORMATTER"):$PATH"
export PATH

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="stdout stderr"
[ "$(command -v formatter)" = "$FORMATTER" ] || fail "the formatter found by name is not $FORMATTER"

# section TITLE: the README's section that starts with the heading TITLE, in the file section.
section() {
  awk -v title="$1" '$0 == title { on = 1; next } on && /^##+ / { exit } on' "$readme" > section
  [ -s section ] || fail "README.md has no section '$1'"
}

# blocks: the section's first command block (indented by four blanks) in commands, and its
# fenced blocks in block1, block2, ...
blocks() {
  rm -f block*
  awk '/^    / { print substr($0, 5); seen = 1; next } seen { exit }' section > commands
  awk -v dir="$work" '
    /^```/ { if (inside) { inside = 0; close(out) } else { inside = 1; out = dir "/block" ++n } ; next }
    inside { print > out }' section
}

# run: the commands as a script, in a shell of their own whose new directories (mktemp -d)
# lie in $work/tmp; stdout and stderr in stdout and stderr, the directory made in $made.
run() {
  grep -qx 'cd "$(mktemp -d)"' commands || fail "the commands do not start in a new directory: $(cat commands)"
  rm -rf tmp && mkdir tmp
  # As a user types them: a command that fails does not stop the rest (the examples show
  # exit statuses), what they print is compared after.
  TMPDIR=$work/tmp bash commands > stdout 2> stderr || true
  made=$(echo "$work"/tmp/tmp.*)
  [ -d "$made" ] || fail "the commands made no directory of their own"
}

section "## Batch formats"
blocks
[ -f block2 ] || fail "the section shows not both streams"
grep -q '^formatter --format ' commands || fail "the commands run no batch format"
run
diff -u block1 stdout >&2 || fail "standard output differs from the README's block"
diff -u block2 stderr >&2 || fail "standard error differs from the README's block"
# The image the example made is the one the README says: the checkers accept its volumes.
image=$made/disk.img
for region in "32 32736" "32800 98272"; do
  read -r start size <<< "$region"
  dd if="$image" of=volume bs=512 skip="$start" count="$size" status=none
  fsck.fat -n volume > fsck 2>&1 || { cat fsck >&2; fail "fsck.fat refused the partition at $start"; }
done

# The dump-screen example: a key script that runs out at the screen the text names, whose
# lines the block shows.
section "## The formatter"
blocks
grep -q -- '--dump-screen page.txt' commands || fail "the section runs no --dump-screen example"
run
diff -u block1 stdout >&2 || fail "the dump-screen example's output differs from the README's block"
[ "$(wc -l < "$made/page.txt")" = 25 ] || fail "page.txt holds not 25 lines"
grep -q 'Select the Format Type to Make' block1 || fail "the README's dump shows not the format-type menu"

# The Super Floppy limit the section gives: each "N blocks of L bytes" (or "N of L") in the
# sentence of the largest medium is formatted, and N + 1 blocks are refused before anything
# is written, with the program's own message.
limits=$(tr '\n' ' ' < section | tr -s ' ' | grep -o 'the largest medium it takes[^(]*' |
  grep -oE '[0-9]+ (blocks )?of [0-9]+' | sed -E 's/ (blocks )?of / /')
[ "$(echo "$limits" | wc -l)" = 3 ] || fail "the README names not a limit for each block length: $limits"
while read -r blocks block; do
  rm -f sf.img
  "$FORMATTER" --format super-floppy --label BIG --unit "path=sf.img,blocks=$blocks,block=$block" > out 2> err ||
    fail "a Super Floppy of $blocks blocks of $block bytes was refused: $(cat out)"
  fsck.fat -n sf.img > fsck 2>&1 || { cat fsck >&2; fail "fsck.fat refused $blocks blocks of $block"; }
  rm -f sf.img
  status=0
  "$FORMATTER" --format super-floppy --unit "path=sf.img,blocks=$((blocks + 1)),block=$block" > out 2> err || status=$?
  [ "$status" = 1 ] && grep -qx "D: Cannot make Super FD more than a 512MB-media." err ||
    fail "$((blocks + 1)) blocks of $block bytes: status $status, $(cat err)"
done <<< "$limits"
rm -f sf.img
echo "formatter_batch_readme_test: passed"
