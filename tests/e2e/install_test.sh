#!/usr/bin/env bash
# "cmake --install" into a prefix: both programs land in PREFIX/bin and answer --help and
# --version, their manual pages in PREFIX/share/man/man1, the installer's package beside
# them, and the installed programs run from there (the installed zepset reads the installed
# package, not the source tree's).
set -euo pipefail
: "${BUILD_DIR:?BUILD_DIR must name the build directory}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source directory}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out" ] && cat "$work/out" >&2
  exit 1
}

cmake --install "$BUILD_DIR" --prefix "$prefix" > "$work/out" || fail "cmake --install failed"
for program in formatter zepset; do
  [ -x "$prefix/bin/$program" ] || fail "no $program in $prefix/bin"
  "$prefix/bin/$program" --help > "$work/out" || fail "$program --help failed"
  grep -q "^usage: $program" "$work/out" || fail "$program --help shows no usage"
  "$prefix/bin/$program" --version > "$work/out" || fail "$program --version failed"
  grep -q "^$program " "$work/out" || fail "$program --version does not name the program"
done
[ "$("$prefix/bin/formatter" --version)" = "formatter 2.03" ] || fail "formatter --version"

for page in formatter zepset; do
  [ -s "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1) in $prefix/share/man/man1"
done

package=$prefix/share/mo_tools/package
diff -r "$SOURCE_DIR/installer/package" "$package" > "$work/out" || fail "the installed package differs"

# The installed formatter runs: without the driver it shows message 4 and ends with 1.
mkdir "$work/run"
status=0
(cd "$work/run" && "$prefix/bin/formatter" --screen none --no-driver --keys Enter) > "$work/out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "the installed formatter gave status $status, not 1"

# The installed zepset ends at its menu with 0; without the installed message file it
# cannot start, though the source tree still has one.
mkdir "$work/c"
status=0
printf '3\n' | "$prefix/bin/zepset" --drive "C=$work/c" > "$work/out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the installed zepset gave status $status at its menu, not 0"
rm "$package/ZEPSET.MSG"
status=0
printf '3\n' | "$prefix/bin/zepset" --drive "C=$work/c" > "$work/out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the installed zepset did not read its message file from the installed package"

echo "install checks passed"
