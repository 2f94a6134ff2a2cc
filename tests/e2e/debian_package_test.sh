#!/usr/bin/env bash
# The Debian package as a user gets it: "cpack -G DEB" on the build, its listing (programs in
# usr/bin, both manual pages, the installer's package, copyright and changelog), its control
# fields (version from the project, architecture, dependencies computed), lintian with no
# error, and the package extracted into a scratch root, where the extracted programs run the
# examples of their own manual pages: a Super Floppy and an AT image checked by fsck.fat,
# mtools and sfdisk, and a scripted installation by zepset with the package it carries,
# checked file by file. Both pages render without a groff warning. Its copyright file gives
# the MIT terms of LICENSE, and a release build's programs carry the distribution's hardening.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${BUILD_DIR:?BUILD_DIR must name the build directory}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source directory}"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian groff fsck.fat sfdisk minfo hardening-check; do
  command -v "$tool" > /dev/null || { echo "debian_package_test: $tool is missing; skipped"; exit 0; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out" ] && cat "$work/out" >&2
  exit 1
}

# The package, made into a directory of its own so that the build directory keeps nothing of it.
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$work/deb" > "$work/out" 2>&1 || fail "cpack -G DEB failed"
debs=("$work"/deb/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[ -n "$version" ] || fail "the build has no project version"
name=$(dpkg-deb -f "$deb" Package)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(dpkg-deb -f "$deb" Architecture)"
[ "$(basename "$deb")" = "${name}_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' || fail "no computed dependency on libc6: $(dpkg-deb -f "$deb" Depends)"

# The listing: every file with its mode, as "MODE PATH".
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' > "$work/list"
want=(
  "-rwxr-xr-x ./usr/bin/formatter"
  "-rwxr-xr-x ./usr/bin/zepset"
  "-rw-r--r-- ./usr/share/man/man1/formatter.1.gz"
  "-rw-r--r-- ./usr/share/man/man1/zepset.1.gz"
  "-rw-r--r-- ./usr/share/doc/$name/copyright"
  "-rw-r--r-- ./usr/share/doc/$name/changelog.gz"
  "-rw-r--r-- ./usr/share/doc/$name/README.md"
  "-rw-r--r-- ./usr/share/doc/$name/README.TXT"
)
package_dir=usr/share/mo_tools/package
for file in "$SOURCE_DIR"/installer/package/*; do want+=("-rw-r--r-- ./$package_dir/${file##*/}"); done
for entry in "${want[@]}"; do
  grep -qxF -- "$entry" "$work/list" || { cp "$work/list" "$work/out"; fail "the package lacks $entry"; }
done

# lintian: no error at all (warnings are shown).
lintian "$deb" > "$work/out" 2>&1 || true
grep -q '^E: ' "$work/out" && fail "lintian reports errors"
grep '^W: ' "$work/out" >&2 || true

root=$work/root
dpkg-deb -x "$deb" "$root"

# The licence: the package's copyright file, in Debian's machine-readable format, gives every
# file the MIT licence with the holder of LICENSE, and its text of the licence is LICENSE's.
copyright=$root/usr/share/doc/$name/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
awk '/^Files: \*$/ { files = 1; next } files && /^$/ { exit } files' "$copyright" > "$work/files"
grep -qx 'License: MIT' "$work/files" || { cp "$work/files" "$work/out"; fail "the copyright file gives Files: * no MIT licence"; }
holder=$(sed -n 's/^Copyright (c) //p' "$SOURCE_DIR/LICENSE")
[ -n "$holder" ] || fail "LICENSE has no copyright line"
grep -qxF "Copyright: $holder" "$work/files" || { cp "$work/files" "$work/out"; fail "the copyright file does not name $holder"; }
# The standalone "License: MIT" paragraph, unfolded: " ." is an empty line.
awk '/^License: MIT$/ && prev == "" { inside = 1; next } inside && !/^ / { exit }
     inside { line = substr($0, 2); print (line == ".") ? "" : line } { prev = $0 }' "$copyright" > "$work/terms"
sed -n '/^Permission is hereby granted/,$p' "$SOURCE_DIR/LICENSE" > "$work/license"
[ -s "$work/license" ] || fail "LICENSE holds no MIT terms"
diff "$work/license" "$work/terms" > "$work/out" || fail "the copyright file's MIT text is not LICENSE's"
grep -qF 'SPDX-License-Identifier: MIT' "$SOURCE_DIR/README.md" ||
  fail "the README names no SPDX licence identifier"

# A release build carries the distribution's hardening: lintian finds no hardening tag, not
# even at the info level, and hardening-check passes both programs. The sanitizer
# configuration goes without.
cache=$BUILD_DIR/CMakeCache.txt
if grep -qx 'SANITIZE:BOOL=ON' "$cache" || grep -qx 'DISTRIBUTION_HARDENING:BOOL=OFF' "$cache" ||
   ! grep -Eqx 'CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo|MinSizeRel)' "$cache"; then
  echo "debian_package_test: not a hardened release configuration; hardening not checked"
else
  lintian --display-info --pedantic "$deb" > "$work/out" 2>&1 || true
  grep -q ' hardening-' "$work/out" && fail "lintian finds the programs without the distribution's hardening"
  # Control-flow protection is not asked for: Debian 12's start files lack the CET marks that
  # it needs, so that no program of the distribution has it (nor does dpkg-buildflags give it).
  hardening-check --nocfprotection "$root/usr/bin/formatter" "$root/usr/bin/zepset" > "$work/out" 2>&1 ||
    fail "hardening-check fails on the packaged programs"
fi
export PATH="$root/usr/bin:$PATH"
[ "$(command -v formatter)" = "$root/usr/bin/formatter" ] || fail "the extracted formatter is not the one found"
[ "$(formatter --version)" = "formatter $version" ] || fail "formatter --version: $(formatter --version)"
diff -r "$SOURCE_DIR/installer/package" "$root/$package_dir" > "$work/out" || fail "the packaged installer files differ"

# Both pages render without warnings, and the sections that --help does not hold are there.
for page in formatter zepset; do
  file=$root/usr/share/man/man1/$page.1.gz
  zcat -f "$file" | groff -man -ww -z > "$work/out" 2>&1 || fail "groff failed on $page(1)"
  [ ! -s "$work/out" ] || fail "groff warns on $page(1)"
  for section in NAME SYNOPSIS DESCRIPTION '"EXIT STATUS"' FILES EXAMPLES '"SEE ALSO"'; do
    zcat "$file" | grep -qx "\.SH $section" || fail "$page(1) has no section $section"
  done
  # Every option that --help names reaches the page.
  zcat "$file" | sed 's/\\-/-/g' > "$work/page"
  for option in $("$page" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" "$work/page" || fail "$page(1) does not name $option of --help"
  done
done
zcat "$root/usr/share/man/man1/formatter.1.gz" | grep -qx '\.SH "SCREENS AND KEYS"' || fail "formatter(1) has no keys of the screens"
# The read-me files the pages point to are where they say, as the source tree has them.
cmp -s "$SOURCE_DIR/README.md" "$root/usr/share/doc/$name/README.md" || fail "the packaged README.md is not the source tree's"
cmp -s "$SOURCE_DIR/installer/package/README.TXT" "$root/usr/share/doc/$name/README.TXT" || fail "the packaged README.TXT differs"
for page in formatter zepset; do
  for doc in $(zcat "$root/usr/share/man/man1/$page.1.gz" | sed 's/\\-/-/g' | grep -o '/usr/share/doc/[^ ,]*'); do
    [ -f "$root$doc" ] || fail "$page(1) points to $doc, which the package does not hold"
  done
  zcat "$root/usr/share/man/man1/$page.1.gz" | sed 's/\\-/-/g' | grep -q "/usr/share/doc/$name/README" ||
    fail "$page(1) does not point to the packaged README"
done
# man -l, as a user reads a page file, says nothing on stderr either.
if command -v man > /dev/null; then
  for page in formatter zepset; do
    MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2> "$work/out" > "$work/page.txt" || fail "man -l $page.1.gz failed"
    [ ! -s "$work/out" ] || fail "man -l $page.1.gz warns"
    grep -q '^EXAMPLES' "$work/page.txt" || fail "man -l $page.1.gz shows no EXAMPLES"
  done
fi

# examples PAGE: the commands of the page's EXAMPLES section as a shell script: its "$ "
# lines and their continuation lines, with the roff escapes \- and \e undone.
examples() {
  zcat "$root/usr/share/man/man1/$1.1.gz" | awk '
    /^\.SH / { inside = ($0 == ".SH EXAMPLES"); next }
    !inside { next }
    /^\$ / { print substr($0, 3); more = /\\e$/; next }
    more { print; more = /\\e$/ }' | sed -e 's/\\-/-/g' -e 's/\\e/\\/g'
}

# The formatter's examples, run by the extracted program in a scratch directory: batch
# formats, each run with --format.
mkdir "$work/formatter"
examples formatter > "$work/formatter.sh"
grep -q '^formatter .*floppy.img' "$work/formatter.sh" || fail "formatter(1) shows no Super Floppy example"
grep -q '^formatter .*disk.img' "$work/formatter.sh" || fail "formatter(1) shows no AT example"
grep -q '^formatter --report disk.img' "$work/formatter.sh" || fail "formatter(1) shows no report example"
[ "$(grep -c -- '--format ' "$work/formatter.sh")" = 2 ] || fail "formatter(1) shows not two batch formats"
(cd "$work/formatter" && bash -euo pipefail "$work/formatter.sh") > "$work/out" 2>&1 ||
  fail "the examples of formatter(1) failed: $(cat "$work/formatter.sh")"
grep -q '^  65536 blocks of 512 bytes, 32 MB: AT HDD Type$' "$work/out" && grep -q '"format": "at"' "$work/out" ||
  fail "the report examples of formatter(1) do not report the AT image: $(cat "$work/out")"
grep -Eq '^    40-43 +partition 1, FAT 2$' "$work/out" && grep -qx 'exit status 1' "$work/out" ||
  fail "the check example of formatter(1) does not place its unreadable blocks: $(cat "$work/out")"
cd "$work/formatter"
fsck.fat -n floppy.img > "$work/out" 2>&1 || fail "fsck.fat on the Super Floppy image"
minfo -i floppy.img :: 2>&1 | grep -q 'disk label="MYDISK' || fail "the Super Floppy image is not labelled MYDISK"
sfdisk --dump disk.img > "$work/table" || fail "sfdisk cannot read the AT image"
grep -Eq '^disk.img1 : start= *[0-9]+, size= *[0-9]+, type=1, bootable' "$work/table" || fail "AT partition 1: $(cat "$work/table")"
grep -Eq '^disk.img5 : ' "$work/table" || fail "AT partition 5: $(cat "$work/table")"
for part in 1 5; do
  read -r start size < <(sed -nE "s/^disk.img$part : start= *([0-9]+), size= *([0-9]+).*/\1 \2/p" "$work/table")
  dd if=disk.img of="p$part.img" bs=512 skip="$start" count="$size" status=none
  fsck.fat -n "p$part.img" > "$work/out" 2>&1 || fail "fsck.fat on AT partition $part"
  label=$([ "$part" = 1 ] && echo SYSTEM || echo DATA)
  minfo -i "p$part.img" :: 2>&1 | grep -q "disk label=\"$label" || fail "AT partition $part is not labelled $label"
done
cd "$work"

# zepset's scripted installation, by the extracted program with the package it carries: no
# --drive A= is given, so it must find that package from its own place.
mkdir "$work/zepset"
examples zepset > "$work/zepset.sh"
grep -q '| zepset --drive C=dosc$' "$work/zepset.sh" || fail "zepset(1) shows no scripted installation"
(cd "$work/zepset" && bash -euo pipefail "$work/zepset.sh") > "$work/out" 2>&1 ||
  fail "the example of zepset(1) failed: $(cat "$work/zepset.sh")"
tree=$work/zepset/dosc
for file in KVMODRV.SYS MOFORMAT.EXE MOINFO.EXE MOCACHE.EXE README.TXT; do
  cmp -s "$root/$package_dir/$file" "$tree/MOTOOLS/$file" || fail "MOTOOLS/$file is not the packaged file"
done
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\n' > "$work/config.old"
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\MOTOOLS\\KVMODRV.SYS /V\r\n' > "$work/config.new"
cmp -s "$work/config.new" "$tree/CONFIG.SYS" || fail "CONFIG.SYS after the installation: $(cat -A "$tree/CONFIG.SYS")"
cmp -s "$work/config.old" "$tree/CONFIG.ZEP" || fail "CONFIG.ZEP does not keep the old CONFIG.SYS"
grep -q 'MOTOOLS\\MOCACHE.EXE' "$tree/AUTOEXEC.BAT" || fail "AUTOEXEC.BAT does not start MOCACHE: $(cat -A "$tree/AUTOEXEC.BAT")"
# A mapping for A: still wins over the carried package: an empty directory leaves no message
# file, a copy of the package serves as well.
mkdir "$work/empty"
cp -r "$root/$package_dir" "$work/copy"
status=0
printf '3\n' | zepset --drive "A=$work/empty" --drive "C=$tree" > "$work/out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the extracted zepset did not take --drive A="
printf '3\n' | zepset --drive "A=$work/copy" --drive "C=$tree" > "$work/out" 2>&1 || fail "zepset with --drive A= on a copy of the package"
# It was the carried package that drive A: served: without its message file zepset cannot start.
rm "$root/$package_dir/ZEPSET.MSG"
status=0
printf '3\n' | zepset --drive "C=$tree" > "$work/out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the extracted zepset did not read the message file it carries"

echo "debian_package_test: passed"
