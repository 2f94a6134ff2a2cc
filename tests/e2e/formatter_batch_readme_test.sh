#!/usr/bin/env bash
# The README's batch format example, replayed: its commands are run as they stand (the
# scratch directory made a fresh one, build/formatter/formatter the program under test), and
# what they write on stdout and stderr is compared with the section's two blocks.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
command -v sfdisk > /dev/null || { echo "formatter_batch_readme_test: sfdisk is missing; skipped"; exit 0; }
src=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
readme=$src/README.md

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="stdout stderr"

# The section, its command block (the first block indented by four blanks) and its two fenced
# blocks: standard output, then standard error.
awk '/^## Batch formats/ { on = 1; next } on && /^## / { exit } on' "$readme" > section
[ -s section ] || fail "README.md has no section '## Batch formats'"
awk '/^    / { print substr($0, 5); seen = 1; next } seen { exit }' section > commands
awk -v dir="$work" '
  /^```/ { if (inside) { inside = 0; close(out) } else { inside = 1; out = dir "/block" ++n } ; next }
  inside { print > out }' section
[ -f block2 ] || fail "the section shows not both streams"

scratch=$(grep -o '/tmp/[A-Za-z0-9_]*' commands | head -n 1)
[ -n "$scratch" ] || fail "the commands name no scratch directory under /tmp"
grep -q '^build/formatter/formatter --format ' commands || fail "the commands run no batch format"
sed -e "s#$scratch#$work/scratch#g" -e "s#^build/formatter/formatter #'$FORMATTER' #" commands > commands.run
bash commands.run > stdout.run 2> stderr.run
# What the program prints of the scratch paths goes back to the README's names.
sed "s#$work/scratch#$scratch#g" stdout.run > stdout
sed "s#$work/scratch#$scratch#g" stderr.run > stderr
diff -u block1 stdout >&2 || fail "standard output differs from the README's block"
diff -u block2 stderr >&2 || fail "standard error differs from the README's block"
# The image the example made is the one the README says: the checkers accept its volumes.
image=$work/scratch/disk.img
for region in "32 32736" "32800 98272"; do
  read -r start size <<< "$region"
  dd if="$image" of=volume bs=512 skip="$start" count="$size" status=none
  fsck.fat -n volume > fsck 2>&1 || { cat fsck >&2; fail "fsck.fat refused the partition at $start"; }
done
echo "formatter_batch_readme_test: passed"
