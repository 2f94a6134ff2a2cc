#!/usr/bin/env bash
# Builds the message-file fuzz target with clang++ (libFuzzer, address and undefined-behaviour
# sanitizers) from the sources and runs it for a bounded time, seeded with the shipped
# message file. Skips, with a note, only when clang++ is not installed.
set -euo pipefail
src=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "fuzz_msgfile_test: clang++ is not installed; skipped (scripts/deps.sh test installs it)"
  exit 0
fi
work=$(mktemp -d /tmp/zepset-fuzz-build-XXXXXX)
trap 'rm -rf "$work"' EXIT

sources=(
  pc/dos/dos_errors.cpp pc/dos/drives.cpp pc/dos/file_time.cpp pc/dos/files.cpp pc/dos/stream.cpp
  pc/dos/console.cpp pc/bios/cp437.cpp
  installer/src/lib/msgf_if.cpp installer/src/lib/cnvesc.cpp installer/src/lib/msg_image.cpp
  installer/src/zepset/string_helpers.cpp installer/src/zepset/zepset_state.cpp
  tests/installer/fuzz/msgfile_fuzz.cpp
)
"$clang" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src" "${sources[@]/#/$src/}" -o "$work/msgfile_fuzz"

mkdir "$work/corpus" "$work/seeds"
if [ -f "$src/installer/package/ZEPSET.MSG" ]; then cp "$src/installer/package/ZEPSET.MSG" "$work/seeds/shipped.msg"; fi
printf '*[S]\r\nKey=value %%s\\n\r\n*[ErrorMessage]\r\nInvalidParSec=bad %%s\\n\r\n\x1aafter' > "$work/seeds/small.msg"
cat > "$work/msgfile.dict" <<'DICT'
"*["
"]\x0d\x0a"
"="
"\\n"
"\\\\"
"\\a"
"%s"
"%ld"
"%c"
"%%"
"%*d"
"%.*s"
"\x1a"
"ErrorMessage"
"InvalidParSec"
"MainMenu"
"SystemFileDrive"
"DefaultDrive"
DICT
cd "$work"
ASAN_OPTIONS=detect_leaks=1 "$work/msgfile_fuzz" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 \
  -max_len=16384 -dict="$work/msgfile.dict" -print_final_stats=1 "$work/corpus" "$work/seeds" 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"
