#!/usr/bin/env bash
# Benchmark (not a test): the installer's copy of a 200 MB package file against cp on the
# same machine and disk. zepset installs a package that lists the file; cp copies it into a
# fresh directory likewise. Prints the median of each and the ratio ours / cp.
#
#   bash bench/ffcopy_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
zepset=$build/installer/zepset
[ -x "$zepset" ] || { echo "no $zepset: build first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/a" "$work/c" "$work/d"
head -c $((200 * 1024 * 1024)) /dev/urandom > "$work/a/BIG.DAT"
printf '%s\r\n' '*[ReadMeFileName]' 'README.TXT' '*[MainMenu]' 'M' '*[InputInstallPath]' 'P' \
  '*[SystemFileDrive]' 'DefaultDrive=C' 'InputPrompt=D' '*[DeviceEquPrototype]' 'DEVICE=BIG.DAT' \
  '*[InstallConfirm]' 'Q' '*[TransferFiles]' 'BIG.DAT' > "$work/a/ZEPSET.MSG"
printf '2\nC:\\MO\n\ny\n3\n' > "$work/answers"

# Through the shell for all: zepset takes its answers from standard input. Plain cp copies
# inside the kernel (copy_file_range) where the file system lets it; cp --reflink=never and
# dd with the installer's own block (63 KB, what a 16-bit DOS count allows) move the data
# through a program's buffer, as every DOS program must.
hyperfine -w 2 -r 10 --export-csv "$work/times.csv" \
  --prepare "rm -rf $work/c/MO $work/d/MO" \
  "$zepset --drive A=$work/a --drive C=$work/c < $work/answers > /dev/null" \
  "mkdir $work/d/MO && cp $work/a/BIG.DAT $work/d/MO/BIG.DAT" \
  "mkdir $work/d/MO && cp --reflink=never $work/a/BIG.DAT $work/d/MO/BIG.DAT" \
  "mkdir $work/d/MO && dd if=$work/a/BIG.DAT of=$work/d/MO/BIG.DAT bs=64512 status=none" >&2

# The copy must be whole: one more run, checked byte for byte.
rm -rf "$work/c/MO"
"$zepset" --drive A="$work/a" --drive C="$work/c" < "$work/answers" > /dev/null
cmp "$work/a/BIG.DAT" "$work/c/MO/BIG.DAT"

# CSV columns: command, mean, stddev, median, user, system, min, max.
awk -F, 'NR == 2 { ours = $4 } NR == 3 { cp = $4 } NR == 4 { buffered = $4 } NR == 5 { dd = $4 }
  END {
    printf "medians: FFCopy (zepset) %.3f s, cp %.3f s, cp --reflink=never %.3f s, dd bs=63k %.3f s\n",
      ours, cp, buffered, dd
    printf "ratio FFCopy / cp %.2f, FFCopy / cp --reflink=never %.2f, FFCopy / dd %.2f\n",
      ours / cp, ours / buffered, ours / dd
  }' "$work/times.csv"
