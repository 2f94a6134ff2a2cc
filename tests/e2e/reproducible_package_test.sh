#!/usr/bin/env bash
# The Debian package holds the same bytes when the same sources are built twice from scratch:
# two copies of the sources at different paths, each configured, built (what the package
# holds, no more) and packaged on its own, the second under another umask, time zone and host
# name, and with its date from the last commit of a repository where the first has it from
# SOURCE_DATE_EPOCH. cmp compares the two packages. Besides, every date in the package is the
# sources' date (the manual pages' month, each archive member's time) and no file holds the
# path of either copy or the second build's host name. KEEP_WORK=1 keeps the scratch
# directory, for a look at two packages that differ (diffoscope PACKAGE PACKAGE).
set -euo pipefail
export LC_ALL=C.UTF-8
: "${BUILD_DIR:?BUILD_DIR must name the build directory}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source directory}"
for tool in cmake cpack dpkg-deb dpkg-shlibdeps git help2man ar; do
  command -v "$tool" > /dev/null || { echo "reproducible_package_test: $tool is missing; skipped"; exit 0; }
done
# The builds here are this test's own: the sanitizer configuration's run would repeat them.
if grep -qx 'SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  echo "reproducible_package_test: sanitizer configuration; the normal one runs this test"
  exit 0
fi

work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out" ] && tail -40 "$work/out" >&2
  exit 1
}

epoch=1700000000         # the sources' date: 2023-11-14 22:13:20 UTC, on which no build runs
epoch_time="2023-11-14 22:13:20"
epoch_month="November 2023"
one=$work/one/mo-tools
two=$work/second/copy/at/a/longer/path/sources
other_host=reproducible-second-host

# A clean copy of the sources: none of the build directories or images made in them.
for copy in "$one" "$two"; do
  mkdir -p "$copy"
  tar -C "$SOURCE_DIR" --exclude='./build*' --exclude=./.git --exclude=./MO.IMG -cf - . | tar -C "$copy" -xf -
done
# The second copy's date comes from its one commit, made at the sources' date.
(cd "$two" && git init -q && git add -A &&
  GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
    git -c user.name=Builder -c user.email=builder@example.invalid commit -qm sources) > "$work/out" 2>&1 ||
  fail "the second copy's commit failed"

# build.sh SOURCES: configures SOURCES/build, builds what the package holds and makes the
# package in SOURCES/deb.
cat > "$work/build.sh" << 'EOF'
set -euo pipefail
src=$1
cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$src/build" -j6 --target formatter zepset formatter_manual_page zepset_manual_page debian_changelog
cpack --config "$src/build/CPackConfig.cmake" -G DEB -B "$src/deb"
EOF
(umask 022 && SOURCE_DATE_EPOCH=$epoch TZ=UTC bash "$work/build.sh" "$one") > "$work/out" 2>&1 ||
  fail "the first build failed"
# The second: its own host name where a UTS namespace can be had.
second=(env -u SOURCE_DATE_EPOCH TZ=Asia/Tokyo bash -c 'umask 027 && bash "$0" "$1"' "$work/build.sh" "$two")
if unshare --uts true 2> /dev/null; then
  unshare --uts bash -c 'hostname "$0" && exec "$@"' "$other_host" "${second[@]}" > "$work/out" 2>&1 ||
    fail "the second build failed"
else
  echo "reproducible_package_test: no UTS namespace; the second build keeps this host's name"
  "${second[@]}" > "$work/out" 2>&1 || fail "the second build failed"
fi

debs=("$one"/deb/*.deb "$two"/deb/*.deb)
[ ${#debs[@]} = 2 ] && [ -f "${debs[0]}" ] && [ -f "${debs[1]}" ] || fail "the builds made no single .deb each: ${debs[*]}"
for i in 0 1; do
  mkdir "$work/x$i"
  dpkg-deb -R "${debs[$i]}" "$work/x$i"
done
if ! cmp "${debs[0]}" "${debs[1]}" > "$work/out" 2>&1; then
  # What differs, for the diagnosis.
  diff -r "$work/x0" "$work/x1" >> "$work/out" 2>&1 || true
  ar tv "${debs[0]}" >> "$work/out"
  ar tv "${debs[1]}" >> "$work/out"
  fail "two builds of the same sources made different packages"
fi

# No path of either copy, nor the second host's name, in any file of the package.
for text in "$one" "$two" "$SOURCE_DIR" "$work" "$other_host"; do
  if grep -rlF -- "$text" "$work/x0" "$work/x1" > "$work/out"; then
    fail "the package holds $text"
  fi
done

# Every date is the sources': the members of the package and of its two archives, and the
# manual pages.
TZ=UTC ar tv "${debs[0]}" > "$work/out"
[ "$(grep -cv " Nov 14 22:13 2023 " "$work/out")" = 0 ] || fail "a member of the package has another date"
for archive in --ctrl-tarfile --fsys-tarfile; do
  dpkg-deb "$archive" "${debs[0]}" | TZ=UTC tar -tv --full-time > "$work/out"
  [ -s "$work/out" ] || fail "dpkg-deb $archive gave nothing"
  [ "$(grep -cvF " $epoch_time " "$work/out")" = 0 ] || fail "a file of dpkg-deb $archive has another date"
done
for page in formatter zepset; do
  zcat "$work/x0/usr/share/man/man1/$page.1.gz" | grep '^\.TH ' > "$work/out" || fail "$page(1) has no .TH line"
  grep -qF "\"$epoch_month\"" "$work/out" || fail "$page(1) is not dated $epoch_month"
done

echo "reproducible_package_test: passed"
