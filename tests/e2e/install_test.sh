#!/usr/bin/env bash
# "cmake --install" into a prefix: both programs land in PREFIX/bin and answer --help and
# --version, their manual pages in PREFIX/share/man/man1, the installer's package beside
# them, and the installed programs run from there (the installed zepset reads the installed
# package, not the source tree's, also without /proc in a chroot).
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

# The README's install line works after the run command of the set-up, which builds the
# programs and their pages alone: a build directory of its own gets the targets that
# scripts/run.sh builds, and the line, run as it stands with that directory for build and a
# prefix for DIR, installs everything, the change log and the read-me files among them.
readme=$SOURCE_DIR/README.md
line=$(grep -o 'cmake --install build --prefix DIR' "$readme" | head -n 1)
[ -n "$line" ] || fail "README.md shows no line 'cmake --install build --prefix DIR'"
targets=$(sed -n 's/.*cmake --build .* --target \(.*\)$/\1/p' "$SOURCE_DIR/scripts/run.sh")
[ -n "$targets" ] || fail "scripts/run.sh builds no targets that this test can name"
fresh=$work/fresh
cmake -S "$SOURCE_DIR" -B "$fresh" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$work/out" 2>&1 || fail "configuring $fresh failed"
# shellcheck disable=SC2086
cmake --build "$fresh" -j4 --target $targets > "$work/out" 2>&1 || fail "building the run command's targets failed"
[ ! -e "$fresh/packaging/changelog.gz" ] || fail "the run command's targets made the change log: the test shows nothing"
readme_prefix=$work/readme-prefix
line=${line/ build / $fresh }
${line/DIR/$readme_prefix} > "$work/out" 2>&1 || fail "'$line' after the run command's build failed"
for file in bin/formatter bin/zepset share/man/man1/formatter.1.gz share/man/man1/zepset.1.gz \
            share/doc/mo-tools/copyright share/doc/mo-tools/changelog.gz share/doc/mo-tools/README.md \
            share/doc/mo-tools/README.TXT share/mo_tools/package/ZEPSET.MSG; do
  [ -s "$readme_prefix/$file" ] || fail "the README's install line after the run command put no $file"
done
cmp -s "$readme" "$readme_prefix/share/doc/mo-tools/README.md" || fail "the installed README.md is not the source tree's"
cmp -s "$SOURCE_DIR/installer/package/README.TXT" "$readme_prefix/share/doc/mo-tools/README.TXT" ||
  fail "the installed README.TXT is not the package's"
rm -rf "$fresh"

# The README's lines that run one test or one group name a build directory that holds the
# tests after the test command: the one scripts/test.sh builds its normal configuration in,
# and there each line finds tests to run (listed with -N, not run again here).
awk '/^## Where things live/ { on = 1; next } on && /^## / { exit } on' "$readme" | grep '^    ctest ' > "$work/ctest"
[ -s "$work/ctest" ] || fail "README.md's 'Where things live' shows no ctest line"
grep -q 'dir="$src/build-test-$name"' "$SOURCE_DIR/scripts/test.sh" && grep -q 'normal:OFF' "$SOURCE_DIR/scripts/test.sh" ||
  fail "scripts/test.sh no longer builds build-test-normal"
while read -r _ _ dir rest; do
  [ "$dir" = build-test-normal ] || fail "the README's ctest line names $dir, where the test command builds no tests"
  pattern=$(echo "$rest" | sed -n "s/^-R '\{0,1\}\([^' ]*\)'\{0,1\}.*/\1/p")
  ctest --test-dir "$BUILD_DIR" -N -R "$pattern" > "$work/out" 2>&1 || fail "ctest -N -R '$pattern' failed"
  grep -q '^Total Tests: [1-9]' "$work/out" || fail "the README's ctest line -R '$pattern' finds no test"
done < <(sed 's/^    //; s/ *#.*$//' "$work/ctest")

# Without /proc, as in a chroot, zepset knows its place only by the name it was started by.
# The installed program takes its package from the prefix it lies in, however it is started,
# and never a copy of the package where the sources were built (once the fallback built into
# the program); the build-tree program, with its build tree's link, still reads the sources'.
if [ "$(id -u)" != 0 ] || ! command -v chroot > /dev/null; then
  echo "install_test: no chroot (needs root); the /proc-less runs were skipped"
  echo "install checks passed"
  exit 0
fi
# A sanitizer build cannot run without /proc: its runtime reads its options from
# /proc/self/environ and its leak check needs /proc/PID/task. The normal configuration runs these.
if grep -qx 'SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  echo "install_test: sanitizer configuration; the /proc-less runs were skipped"
  echo "install checks passed"
  exit 0
fi
chroot=$(command -v chroot)
root=$work/root
inside=/opt/mo-tools
cmake --install "$BUILD_DIR" --prefix "$root$inside" > "$work/out" || fail "cmake --install into the chroot failed"
for program in "$root$inside/bin/zepset" "$BUILD_DIR/installer/zepset"; do
  for lib in $(ldd "$program" | grep -o '/[^ ]*'); do cp -L --parents "$lib" "$root"; done
done
# The sources' package as the chroot holds it, marked so that a run shows whether it read it.
mkdir -p "$root$SOURCE_DIR/installer"
cp -r "$SOURCE_DIR/installer/package" "$root$SOURCE_DIR/installer/package"
LC_ALL=C sed -i 's/This program installs the KORVANE/This program installs the SOURCES/' \
  "$root$SOURCE_DIR/installer/package/ZEPSET.MSG"
mkdir -p "$root$BUILD_DIR/installer" "$root$BUILD_DIR/share/mo_tools" "$root/usr/bin" "$root/c"
cp "$BUILD_DIR/installer/zepset" "$root$BUILD_DIR/installer/zepset"
cp -P "$BUILD_DIR/share/mo_tools/package" "$root$BUILD_DIR/share/mo_tools/package"
ln -s "$inside/bin/zepset" "$root/usr/bin/zepset"
[ ! -e "$root/proc" ] || fail "the chroot has a /proc"

# how | command in the chroot (from /, with PATH=/bin) | which package's message file it shows
runs=(
  "installed, by its full name|$inside/bin/zepset|installed"
  "installed, by a name relative to /|${inside#/}/bin/zepset|installed"
  "installed, found on PATH|zepset|installed"
  "installed, through a symbolic link|/usr/bin/zepset|installed"
  "build tree|$BUILD_DIR/installer/zepset|sources"
)
for run in "${runs[@]}"; do
  IFS='|' read -r how command want <<< "$run"
  path=/bin
  [ "$command" = zepset ] && path=$inside/bin
  status=0
  printf '3\n' | env -i PATH="$path" LC_ALL=C "$chroot" "$root" "$command" --drive C=/c > "$work/out" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "without /proc, the $how zepset gave status $status at its menu"
  shown=none
  if LC_ALL=C grep -q 'installs the SOURCES' "$work/out"; then shown=sources
  elif LC_ALL=C grep -q 'installs the KORVANE' "$work/out"; then shown=installed; fi
  [ "$shown" = "$want" ] || fail "without /proc, the $how zepset showed the $shown package's message file, not the $want one"
done
# Without its installed message file the installed program cannot start: it has nowhere else to look.
rm "$root$inside/share/mo_tools/package/ZEPSET.MSG"
status=0
printf '3\n' | env -i PATH=/bin LC_ALL=C "$chroot" "$root" "$inside/bin/zepset" --drive C=/c > "$work/out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "without /proc, the installed zepset started without its installed message file"
LC_ALL=C grep -q 'installs the SOURCES' "$work/out" && fail "without /proc, the installed zepset read the sources' package"

echo "install checks passed"
